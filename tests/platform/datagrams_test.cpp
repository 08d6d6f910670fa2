// Datagrams sent together: each arrives as a datagram of its own, whole, in the order given,
// also when there are more than one system call takes. Sockets on 127.0.0.1 only.
#include "platform/datagrams.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

struct Socket {
    Socket() : fd(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Socket() {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// A receiver bound to 127.0.0.1 on a port of its own; returns the port.
uint16_t bindLoopback(const Socket& s) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return 0;
    socklen_t length = sizeof at;
    ::getsockname(s.fd, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

std::vector<std::vector<uint8_t>> receiveAll(const Socket& s, size_t expected) {
    std::vector<std::vector<uint8_t>> got;
    std::vector<uint8_t> buffer(65536);
    while (got.size() < expected) {
        pollfd p{s.fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(s.fd, buffer.data(), buffer.size(), 0);
        if (n < 0)
            break;
        got.emplace_back(buffer.begin(), buffer.begin() + n);
    }
    return got;
}

TEST(SendDatagrams, EachArrivesWholeAndInOrder) {
    constexpr size_t Size = 1316;
    for (const size_t count : {size_t{1}, size_t{13}, size_t{64}, size_t{150}}) {
        SCOPED_TRACE(count);
        Socket receiver, sender;
        ASSERT_GE(receiver.fd, 0);
        ASSERT_GE(sender.fd, 0);
        const int room = 4 << 20;
        ::setsockopt(receiver.fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        const uint16_t port = bindLoopback(receiver);
        ASSERT_NE(port, 0);
        std::vector<uint8_t> data(count * Size);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i / Size * 7 + i % 251);

        EXPECT_EQ(platform::sendDatagrams(sender.fd, INADDR_LOOPBACK, port, data.data(), Size, count), count);

        const auto got = receiveAll(receiver, count);
        ASSERT_EQ(got.size(), count);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(got[i].size(), Size) << "datagram " << i;
            EXPECT_TRUE(std::equal(got[i].begin(), got[i].end(), data.begin() + static_cast<std::ptrdiff_t>(i * Size)))
                << "datagram " << i << " is not the " << i << "th piece";
        }
    }
}

TEST(SendDatagrams, RefusedDatagramsAreLeftOutOfTheCountAndNothingHangs) {
    Socket sender;
    ASSERT_GE(sender.fd, 0);
    // Too large for UDP: the system refuses every one of them, and says so by the count.
    std::vector<uint8_t> data(3 * 70000);
    EXPECT_EQ(platform::sendDatagrams(sender.fd, INADDR_LOOPBACK, 9, data.data(), 70000, 3), 0u);
    // A closed descriptor: nothing leaves, nothing hangs.
    EXPECT_EQ(platform::sendDatagrams(-1, INADDR_LOOPBACK, 9, data.data(), 1316, 3), 0u);
}

}  // namespace
