// The program: runs the frame with the web build compiled into this executable.

#include "frame/startup.h"

int main() { return tavrin::frame::run(tavrin::context::embeddedAssetTable()); }
