#include "session-daemon/OmbrySessionDaemonMain.h"

int main(int argc, char** argv) { return OmbrySessionDaemonMain::run(argc, argv) ? 1 : 0; }
