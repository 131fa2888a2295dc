#include "core/portprobe.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int LoopbackBindError(uint16_t Port) {
    const int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return errno;
    // As a listener binds it: connections of an earlier run lingering in
    // TIME_WAIT do not count, a socket bound to the port does.
    int On = 1;
    setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Port);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int Error = bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 ? 0 : errno;
    close(Fd);
    return Error;
}
