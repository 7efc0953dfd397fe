// The C entry point of the program.
#include "os/Entry.hpp"

int main(int argc, char** argv) { return qzrt::_eRunMain(argc, argv, &CallWxEntry); }
