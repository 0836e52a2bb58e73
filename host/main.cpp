// The host program brivel_provider_panel: opens the main window and runs the application library
// from its data folder.
#include "host/host_program.h"

int main(int argc, char** argv) { return brivel::runHost(argc, argv); }
