#pragma once
// The library's own record of a message, and the door through which the
// rest of the library reaches the record inside a Message.

#include "HRLP.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace HRLP {

// One value of a message; the index of the alternative is its type.
using Value = std::variant<std::string, int64_t, double, bool, std::vector<uint8_t>>;

// The type letter of each alternative of Value, in order.
constexpr char TypeLetters[] = "sifby";

struct Message::Record {
    std::vector<Value> Values;
    size_t Next = 0; // index of the value the next Pop_ takes
    uint64_t ID = 0;
    uint64_t TaskID = 0;
    bool TaskRequest = false;
};

struct MessageAccess {
    using Record = Message::Record;
    // A new message holding what Taken holds.
    static Message* Adopt(std::unique_ptr<Record> Taken);
    // Null for a message that was moved from.
    static Record* Of(Message& M) { return M.R.get(); }
    static const Record* Of(const Message& M) { return M.R.get(); }
    // The next message identifier of this process.
    static uint64_t NextID();
};

using MessageRecord = MessageAccess::Record;

} // namespace HRLP
