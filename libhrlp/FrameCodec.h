#pragma once
// Messages on the wire. A frame is the four bytes "HRLP", the payload length
// and the payload: flags (bit 0: task request), message identifier, task
// identifier, value count, then each value as its type letter followed by
//   s, y: a 32-bit length and that many bytes;   i, f: 8 bytes;   b: 0 or 1.
// Integers are little-endian; a double travels as its 64-bit pattern.

#include "MessageRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace HRLP::Frames {

constexpr size_t HeaderSize = 8;
constexpr size_t MaxPayload = size_t{16} << 20;

// The payload size of a record's frame.
size_t PayloadSize(const MessageRecord& R);

// The whole frame, header included; nullopt when the payload would exceed MaxPayload.
std::optional<std::vector<uint8_t>> Encode(const MessageRecord& R);

struct Header {
    bool Ours = false; // starts with our four bytes
    size_t Length = 0; // the payload length it announces
};
Header ReadHeader(const uint8_t* Bytes);

// The record a payload holds; null when the payload is malformed.
std::unique_ptr<MessageRecord> Decode(const uint8_t* Payload, size_t Size);

} // namespace HRLP::Frames
