// A test with a temporary folder and GUI services installed for its length:
// the services yield at once and answer every question as a user who
// declines (abort a build, cancel a yes/no question, OK an alert).  A test
// gives its own temporary file names.
#pragma once

#include <gtest/gtest.h>

#include "model/GuiServices.hpp"
#include "os_fixture.hpp"

namespace qztest {

class ServicesTest : public qztest::TempDirTest, public qzrt::GuiServices {
protected:
    void SetUp() override {
        qztest::TempDirTest::SetUp();
        previous = qzrt::installGuiServices(this);
    }
    void TearDown() override {
        qzrt::installGuiServices(previous);
        qztest::TempDirTest::TearDown();
    }
    bool yieldToGui() override { return true; }
    qzrt::DialogButtonChoice::_eEnum askStopBuildOrIgnore(const qzrt::_eSeq<wchar_t>&) override {
        return qzrt::DialogButtonChoice::IdAbort;
    }
    qzrt::DialogButtonChoice::_eEnum askYesNoAlert(const qzrt::_eSeq<wchar_t>&) override {
        return qzrt::DialogButtonChoice::IdCancel;
    }
    qzrt::DialogButtonChoice::_eEnum showAlert(const qzrt::_eSeq<wchar_t>&) override {
        return qzrt::DialogButtonChoice::IdOk;
    }
    qzrt::DialogButtonChoice::_eEnum showDebugMessage(const qzrt::_eSeq<wchar_t>&) override {
        return qzrt::DialogButtonChoice::IdOk;
    }

    qzrt::GuiServices* previous = nullptr;
};

}  // namespace qztest
