#include "core/portprobe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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

bool ThisProcessListensOnLoopback(uint16_t Port) {
    std::error_code Failed;
    for (std::filesystem::directory_iterator Entry("/proc/self/fd", Failed), End; Entry != End;
         Entry.increment(Failed)) {
        const int Fd = std::atoi(Entry->path().filename().c_str());
        int Listening = 0;
        socklen_t Size = sizeof Listening;
        sockaddr_in Address{};
        socklen_t AddressSize = sizeof Address;
        // Any other descriptor (the listing's own among them) fails a question.
        if (getsockopt(Fd, SOL_SOCKET, SO_ACCEPTCONN, &Listening, &Size) == 0 && Listening &&
            getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &AddressSize) == 0 &&
            Address.sin_family == AF_INET && Address.sin_port == htons(Port) &&
            Address.sin_addr.s_addr == htonl(INADDR_LOOPBACK))
            return true;
    }
    return static_cast<bool>(Failed);
}
