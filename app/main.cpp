/*
 * Prints the usage line and returns 0, whatever arguments are given.
 */
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("Usage: qzgui [-r|--repeat] [-?|--help] [project-file]\n");
    return 0;
}
