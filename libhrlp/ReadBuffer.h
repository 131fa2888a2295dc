#pragma once
// Bytes read from a peer and not yet taken as frames. It grows without
// filling new space with zeros, so a large frame costs one copy out of the
// socket.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace HRLP {

class ReadBuffer {
public:
    // Room for at least Want more bytes after the data; fill it, then Commit.
    uint8_t* Space(size_t Want);
    void Commit(size_t Count) { End += Count; }
    const uint8_t* Data() const { return Bytes.get() + Begin; }
    size_t Size() const { return End - Begin; }
    // Drops Count bytes from the front.
    void Consume(size_t Count);
    void Clear();

private:
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Capacity = 0;
    size_t Begin = 0;
    size_t End = 0;
};

} // namespace HRLP
