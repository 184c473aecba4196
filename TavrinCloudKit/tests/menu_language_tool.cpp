// Exit status 0 when tavrin_menu_prefers_korean answers true, 1 otherwise.
#include "TavrinCloudKit/tavrin_cloudkit.h"

int main() { return tavrin_menu_prefers_korean() ? 0 : 1; }
