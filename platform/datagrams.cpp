/*
 * Sends a run of equal-sized datagrams, laid back to back in one buffer, to one IPv4 destination.
 * On Linux they go in batches of up to 64 through sendmmsg, each message pointing at its own slice
 * of the buffer; elsewhere each goes through its own sendto. Only datagrams the system accepted
 * are counted.
 */
#include "platform/datagrams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace platform {

namespace {

// sockaddr_in wants network byte order, so the host-order address and port are converted here.
sockaddr_in destination(uint32_t ipv4, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ipv4);
    return to;
}

}  // namespace

#if defined(__linux__)

size_t sendDatagrams(intptr_t descriptor, uint32_t ipv4, uint16_t port, const uint8_t* data, size_t size,
                     size_t count) {
    constexpr size_t PerCall = 64;
    sockaddr_in to = destination(ipv4, port);
    std::array<iovec, PerCall> parts{};
    std::array<mmsghdr, PerCall> messages{};
    size_t sent = 0;
    size_t next = 0;  // the first datagram not yet offered
    while (next < count) {
        const size_t n = std::min(PerCall, count - next);
        for (size_t i = 0; i < n; ++i) {
            // Datagram i of the batch starts at (next + i) * size; with size 100 and next 64, the
            // first is at byte 6400. The cast only satisfies iovec, since sending reads the bytes.
            parts[i].iov_base = const_cast<uint8_t*>(data + (next + i) * size);
            parts[i].iov_len = size;
            // Each header is cleared so msg_len from an earlier batch does not carry over.
            messages[i] = mmsghdr{};
            messages[i].msg_hdr.msg_name = &to;
            messages[i].msg_hdr.msg_namelen = sizeof to;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int done = ::sendmmsg(static_cast<int>(descriptor), messages.data(), static_cast<unsigned>(n), 0);
        // Interrupted before anything went: the same batch is offered again, nothing skipped.
        if (done < 0 && errno == EINTR)
            continue;
        // sendmmsg may take fewer than offered: of 64, with 40 sent, the next batch starts at the
        // 41st.
        if (done > 0) {
            sent += static_cast<size_t>(done);
            next += static_cast<size_t>(done);
        } else {
            // Skipping on zero or on an error also ensures the loop always ends.
            ++next;  // the first one offered was refused: it is dropped
        }
    }
    return sent;
}

#else

size_t sendDatagrams(intptr_t descriptor, uint32_t ipv4, uint16_t port, const uint8_t* data, size_t size,
                     size_t count) {
    const sockaddr_in to = destination(ipv4, port);
    size_t sent = 0;
    for (size_t i = 0; i < count; ++i) {
        ssize_t done = -1;
        do
            done = ::sendto(static_cast<int>(descriptor), reinterpret_cast<const char*>(data + i * size), size, 0,
                            reinterpret_cast<const sockaddr*>(&to), sizeof to);
        while (done < 0 && errno == EINTR);
        // A partial send is not counted as sent.
        if (done == static_cast<ssize_t>(size))
            ++sent;
    }
    return sent;
}

#endif

}  // namespace platform
