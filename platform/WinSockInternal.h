// Shared by the socket layer's own files; not for callers of the layer.
#pragma once

#include "WinSock.h"

#include <cstddef>

namespace ws::internal {

// A list entry for a system socket address (its family renumbered), or null
// for a family other than IPv4 and IPv6.
ADDRINFOA* NewAddrInfo(const void* nativeAddress, std::size_t length);

} // namespace ws::internal
