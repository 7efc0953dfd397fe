#!/usr/bin/env python3
"""Draws the program's small pictures and writes them as C++ source.

Run once by hand from the top of the tree:

    python3 tools/make_pictures.py > gui_base/src/picture_data.cpp

Every picture is drawn here from simple shapes; the output holds 26 XPM tool
pictures (16x16), 4 tool pictures as RGB bytes (16x16, background colour
(240,240,240) transparent), the bookmark marker (XPM 16x16), the file-type
icons (22x22: two RGB arrays and one XPM) and the window icon (XPM 32x32).
"""
import math
import sys

BACK = (240, 240, 240)   # the mask colour of RGB pictures
NONE = None              # transparent in XPM pictures

PAL = {
    'k': (40, 40, 40), 'w': (255, 255, 255), 'g': (128, 128, 128), 'l': (200, 200, 200),
    'b': (40, 90, 200), 'B': (120, 160, 235), 'r': (200, 40, 40), 'R': (240, 120, 110),
    'G': (40, 150, 60), 'y': (230, 190, 40), 'Y': (250, 230, 140), 'o': (220, 120, 30),
    'p': (140, 70, 170), 'c': (60, 170, 190), 'n': (140, 100, 60),
}


class Canvas:
    def __init__(self, size):
        self.n = size
        self.px = [[NONE] * size for _ in range(size)]

    def dot(self, x, y, c):
        if 0 <= x < self.n and 0 <= y < self.n:
            self.px[y][x] = PAL[c] if isinstance(c, str) else c

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge:
                    self.dot(x, y, edge)
                elif fill:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def disc(self, cx, cy, r, fill=None, edge=None):
        for y in range(self.n):
            for x in range(self.n):
                d = math.hypot(x - cx, y - cy)
                if edge and r - 0.8 <= d <= r + 0.3:
                    self.dot(x, y, edge)
                elif fill and d < r - 0.5:
                    self.dot(x, y, fill)

    def arc(self, cx, cy, r, a0, a1, c):
        for i in range(64):
            a = math.radians(a0 + (a1 - a0) * i / 63)
            self.dot(round(cx + r * math.cos(a)), round(cy - r * math.sin(a)), c)


def page(cv, x0=3, y0=1, x1=12, y1=14, fill='w'):
    cv.rect(x0, y0, x1, y1, fill, 'k')
    cv.line(x1 - 3, y0, x1, y0 + 3, 'k')
    for x in range(x1 - 2, x1 + 1):
        for y in range(y0, y0 + (x - (x1 - 3))):
            cv.dot(x, y, NONE)


def text_lines(cv, x0, x1, ys, c='g'):
    for y in ys:
        cv.line(x0, y, x1, y, c)


def folder(cv, x0=1, y0=4, x1=14, y1=13):
    cv.rect(x0, y0 + 1, x1, y1, 'y', 'n')
    cv.rect(x0, y0 - 1, x0 + 5, y0 + 1, 'y', 'n')
    cv.line(x0 + 1, y0 + 3, x1 - 1, y0 + 3, 'Y')


def floppy(cv, x0=2, y0=2, s=12):
    cv.rect(x0, y0, x0 + s - 1, y0 + s - 1, 'b', 'k')
    cv.rect(x0 + 3, y0 + 1, x0 + s - 4, y0 + 4, 'w', 'w')
    cv.rect(x0 + 2, y0 + s - 5, x0 + s - 3, y0 + s - 1, 'l', 'k')


def book(cv, letter_color):
    cv.rect(3, 1, 12, 14, 'B', 'k')
    cv.line(4, 13, 12, 13, 'w')
    cv.rect(5, 3, 10, 7, letter_color, 'k')


def magnifier(cv, cx, cy, r):
    cv.disc(cx, cy, r, 'B', 'k')
    cv.line(cx + r - 1, cy + r - 1, cx + r + 3, cy + r + 3, 'n')
    cv.line(cx + r, cy + r - 1, cx + r + 3, cy + r + 2, 'n')


def arrow(cv, x0, y0, x1, y1, c):
    cv.line(x0, y0, x1, y1, c)
    ang = math.atan2(y1 - y0, x1 - x0)
    for da in (2.5, -2.5):
        cv.line(x1, y1, round(x1 + 3 * math.cos(ang + da)), round(y1 + 3 * math.sin(ang + da)), c)


def draw_tool(i):
    cv = Canvas(16)
    if i == 0:      # new project
        page(cv); cv.disc(11, 4, 3, 'y', 'o')
    elif i == 1:    # open project
        folder(cv); arrow(cv, 8, 11, 8, 3, 'G')
    elif i == 2:    # save project
        floppy(cv)
    elif i == 3:    # user guide
        book(cv, 'w'); cv.dot(7, 4, 'b'); cv.dot(8, 5, 'b'); cv.dot(7, 6, 'b')
    elif i == 4:    # exit
        cv.rect(2, 1, 9, 14, 'n', 'k'); cv.dot(8, 8, 'y'); arrow(cv, 8, 8, 15, 8, 'r')
    elif i == 5:    # build
        cv.disc(7, 8, 5, 'g', 'k'); cv.disc(7, 8, 2, 'w', 'k')
        for a in range(0, 360, 45):
            cv.dot(round(7 + 6 * math.cos(math.radians(a))), round(8 + 6 * math.sin(math.radians(a))), 'k')
    elif i == 6:    # verify
        cv.line(2, 8, 6, 12, 'G'); cv.line(6, 12, 13, 3, 'G'); cv.line(3, 8, 6, 11, 'G'); cv.line(6, 11, 13, 4, 'G')
    elif i == 7:    # cross-reference
        cv.rect(1, 2, 6, 6, 'Y', 'k'); cv.rect(9, 9, 14, 13, 'Y', 'k'); arrow(cv, 5, 7, 10, 11, 'b'); arrow(cv, 10, 8, 6, 4, 'r')
    elif i == 8:    # stop
        cv.disc(7.5, 7.5, 6.5, 'r', 'k'); cv.rect(4, 7, 11, 8, 'w', 'w')
    elif i == 9:    # clear results
        cv.rect(2, 2, 13, 13, 'w', 'k'); text_lines(cv, 4, 11, (4, 6, 8)); cv.line(3, 12, 12, 3, 'r'); cv.line(3, 3, 12, 12, 'r')
    elif i == 10:   # re-build all
        cv.arc(8, 8, 5, 30, 330, 'b'); arrow(cv, 12, 5, 12, 2, 'b'); cv.disc(8, 8, 2, 'g', 'k')
    elif i == 11:   # check
        page(cv); text_lines(cv, 5, 10, (4, 6, 8)); cv.line(6, 11, 8, 13, 'G'); cv.line(8, 13, 12, 9, 'G')
    elif i == 12:   # settings
        for x, knob in ((4, 5), (8, 10), (12, 7)):
            cv.line(x, 2, x, 13, 'k'); cv.rect(x - 1, knob - 1, x + 1, knob + 1, 'b', 'k')
    elif i == 13:   # create file
        page(cv); cv.rect(8, 8, 14, 9, 'G', 'G'); cv.rect(10, 6, 11, 12, 'G', 'G')
    elif i == 14:   # add file
        page(cv); arrow(cv, 14, 10, 7, 10, 'G')
    elif i == 15:   # remove file
        page(cv); cv.rect(7, 9, 14, 10, 'r', 'r')
    elif i == 16:   # import UML
        cv.rect(1, 1, 6, 5, 'Y', 'k'); cv.rect(9, 1, 14, 5, 'Y', 'k'); cv.rect(5, 10, 10, 14, 'Y', 'k')
        cv.line(3, 6, 7, 9, 'k'); cv.line(12, 6, 8, 9, 'k')
    elif i == 17:   # jQx manual
        book(cv, 'w'); cv.line(7, 4, 9, 4, 'p'); cv.line(7, 4, 7, 6, 'p'); cv.line(7, 6, 9, 6, 'p')
    elif i == 18:   # language reference
        book(cv, 'w'); cv.line(6, 4, 9, 4, 'r'); cv.line(9, 4, 6, 6, 'r'); cv.line(6, 6, 9, 6, 'r')
    elif i == 19:   # view verification report
        page(cv); text_lines(cv, 5, 10, (4, 6)); magnifier(cv, 8, 10, 3)
    elif i == 20:   # read-only file
        cv.arc(8, 7, 3, 0, 180, 'k'); cv.line(5, 7, 5, 8, 'k'); cv.line(11, 7, 11, 8, 'k')
        cv.rect(3, 8, 13, 14, 'y', 'k'); cv.dot(8, 11, 'k')
    elif i == 21:   # open file
        folder(cv); page(cv, 5, 1, 11, 8)
    elif i == 22:   # save file
        floppy(cv, 2, 2, 12)
    elif i == 23:   # save all
        floppy(cv, 0, 0, 10); floppy(cv, 5, 5, 11)
    elif i == 24:   # undo
        cv.arc(8, 9, 5, -60, 150, 'b'); arrow(cv, 3, 5, 3, 9, 'b')
    elif i == 25:   # redo
        cv.arc(7, 9, 5, 30, 240, 'b'); arrow(cv, 12, 5, 12, 9, 'b')
    elif i == 26:   # cut
        cv.line(4, 1, 10, 9, 'g'); cv.line(11, 1, 5, 9, 'g'); cv.disc(4, 12, 2.5, None, 'k'); cv.disc(11, 12, 2.5, None, 'k')
    elif i == 27:   # copy
        page(cv, 1, 1, 9, 11); page(cv, 6, 4, 14, 14); text_lines(cv, 8, 12, (8, 10, 12))
    elif i == 28:   # paste
        cv.rect(2, 2, 12, 14, 'n', 'k'); cv.rect(5, 1, 9, 3, 'l', 'k'); page(cv, 6, 6, 14, 15)
    elif i == 29:   # find / search-replace
        magnifier(cv, 6, 6, 4)
    return cv


def draw_marker():
    cv = Canvas(16)
    cv.rect(3, 1, 12, 11, 'b', 'k')
    for k in range(4):
        cv.line(3 + k, 12 + k, 12 - k, 12 + k, 'b' if k < 3 else 'k')
    cv.line(3, 11, 7, 15, 'k'); cv.line(12, 11, 8, 15, 'k')
    for y in range(12, 16):
        for x in range(3, 13):
            if abs(x - 7.5) + 0.5 < (y - 11) * 1.2:
                cv.dot(x, y, NONE)
    return cv


def draw_list_icon(i):
    cv = Canvas(22)
    if i == 0:      # project / folder
        cv.rect(1, 6, 20, 19, 'y', 'n'); cv.rect(1, 3, 8, 6, 'y', 'n'); cv.line(2, 9, 19, 9, 'Y')
    elif i == 1:    # file
        page(cv, 4, 1, 17, 20); text_lines(cv, 7, 14, (7, 10, 13, 16))
    elif i == 2:    # search
        cv.disc(9, 9, 6, 'B', 'k'); cv.line(13, 13, 19, 19, 'n'); cv.line(14, 13, 20, 19, 'n'); cv.line(13, 14, 19, 20, 'n')
    return cv


def draw_app_icon():
    cv = Canvas(32)
    cv.rect(2, 2, 29, 29, 'b', 'k')
    cv.rect(6, 6, 25, 25, 'w', 'k')
    # a "T" over a check mark
    cv.rect(9, 8, 22, 10, 'p', 'p'); cv.rect(14, 10, 17, 18, 'p', 'p')
    for d in range(3):
        cv.line(9, 19 + d, 13, 23 + d, 'G'); cv.line(13, 23 + d, 23, 13 + d, 'G')
    return cv


def xpm(name, cv):
    colours = []
    for row in cv.px:
        for p in row:
            if p not in colours:
                colours.append(p)
    codes = '.#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'
    chars = {}
    order = [c for c in colours if c is NONE] + [c for c in colours if c is not NONE]
    for k, c in enumerate(order):
        chars[c] = ' ' if c is NONE else codes[k]
    out = ['static const char* const %s[] = {' % name,
           '    "%d %d %d 1",' % (cv.n, cv.n, len(order))]
    for c in order:
        spec = 'None' if c is NONE else '#%02X%02X%02X' % c
        out.append('    "%s c %s",' % (chars[c], spec))
    for row in cv.px:
        out.append('    "%s",' % ''.join(chars[p] for p in row))
    out[-1] = out[-1].rstrip(',')
    out.append('};')
    return '\n'.join(out)


def rgb(name, cv):
    data = []
    for row in cv.px:
        for p in row:
            data.extend(BACK if p is NONE else p)
    out = ['static const unsigned char %s[%d] = {' % (name, len(data))]
    for k in range(0, len(data), 24):
        out.append('    ' + ', '.join('%d' % v for v in data[k:k + 24]) + ',')
    out.append('};')
    return '\n'.join(out)


def main():
    w = sys.stdout.write
    w('// Generated by tools/make_pictures.py; do not edit.\n')
    w('// The program\'s own small pictures: tool pictures, bookmark marker,\n')
    w('// file-type icons and the window icon.\n')
    w('#include "PictureData.hpp"\n\nnamespace qzgui {\nnamespace {\n\n')
    for i in range(26):
        w(xpm('kTool%d' % i, draw_tool(i)) + '\n\n')
    for i in range(26, 30):
        w(rgb('kTool%d' % i, draw_tool(i)) + '\n\n')
    w(xpm('kMarker', draw_marker()) + '\n\n')
    w(rgb('kListIcon0', draw_list_icon(0)) + '\n\n')
    w(rgb('kListIcon1', draw_list_icon(1)) + '\n\n')
    w(xpm('kListIcon2', draw_list_icon(2)) + '\n\n')
    w(xpm('kAppIcon', draw_app_icon()) + '\n\n')
    w('}  // namespace\n\n')
    w('const char* const* const kToolXpm[kToolXpmCount] = {\n')
    w(''.join('    kTool%d,\n' % i for i in range(26)))
    w('};\n\n')
    w('const unsigned char* const kToolRgb[kToolRgbCount] = {\n')
    w(''.join('    kTool%d,\n' % i for i in range(26, 30)))
    w('};\n\n')
    w('const char* const* const kMarkerXpm = kMarker;\n')
    w('const unsigned char* const kDirIconRgb = kListIcon0;\n')
    w('const unsigned char* const kFileIconRgb = kListIcon1;\n')
    w('const char* const* const kSearchIconXpm = kListIcon2;\n')
    w('const char* const* const kAppIconXpm = kAppIcon;\n\n')
    w('}  // namespace qzgui\n')


if __name__ == '__main__':
    main()
