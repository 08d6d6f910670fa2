#include "platform/d2xx.h"

namespace d2xx {

std::unique_ptr<Backend> makeLibftdiBackend(uint16_t, uint16_t) { return nullptr; }

}  // namespace d2xx
