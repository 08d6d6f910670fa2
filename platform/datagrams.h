#pragma once
// Several datagrams of one size sent with as few system calls as the system allows
// (sendmmsg where there is one), each still a datagram of its own, in order.

#include <cstddef>
#include <cstdint>

namespace platform {

// Sends `count` datagrams of `size` bytes each, taken back to back from `data`, in this
// order, through the datagram socket `descriptor` to the IPv4 address `ipv4`:`port` (both in
// host byte order). A datagram the system refuses is dropped and the ones after it still go.
// Returns how many were sent.
size_t sendDatagrams(intptr_t descriptor, uint32_t ipv4, uint16_t port, const uint8_t* data, size_t size,
                     size_t count);

}  // namespace platform
