// Storage of the process-wide state.
#include "state.h"

namespace zire {

Settings settings;
AppState state;

} // namespace zire
