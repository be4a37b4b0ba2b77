// Placeholder session until the dialogue lands: writes nothing and ends.
#include "session/session.hpp"

namespace talven::session {
int run_program(Console&, Clock&) { return 0; }
}  // namespace talven::session
