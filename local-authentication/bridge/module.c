/* The bridge module's own translation unit: its functions come from the bridge library, linked in
 * whole, and the export list keeps only the la_ functions visible. */
#include "local-authentication/bridge/local_authentication.h"
