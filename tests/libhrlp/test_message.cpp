// Messages on their own: typed values, identifiers, copies and moves.
#include "hrlpfixture.h"

#include <cmath>
#include <limits>

using HRLP::Message;
using namespace HRLPTest;

TEST(Message, PopOfWrongTypeOrPastTheEndGivesZeroAndKeepsTheQueue) {
    Message M;
    M.Push_String("text");
    M.Push_Int(-7);
    M.Push_Float(2.5);
    M.Push_Bool(true);
    M.Push_Bytes(Bytes{1, 2});
    ASSERT_EQ(M.GetTypes(), "sifby");

    // At each position every other type is refused without moving on.
    EXPECT_EQ(M.Pop_Int(), 0);
    EXPECT_EQ(M.Pop_Float(), 0.0);
    EXPECT_FALSE(M.Pop_Bool());
    EXPECT_TRUE(M.Pop_Bytes().empty());
    EXPECT_EQ(M.Pop_String(), "text");

    // With "text" taken, the cursor stands on the int, so a string pop there returns "" and leaves
    // the int to be read next.
    EXPECT_EQ(M.Pop_String(), "");
    EXPECT_EQ(M.Pop_Int(), -7);
    // The refused Pop_Bool happens to give false. The 2.5 read by the next Pop_Float shows that
    // the refused pop did not advance the cursor.
    EXPECT_EQ(M.Pop_Bool(), false);
    EXPECT_EQ(M.Pop_Float(), 2.5);
    // At the bool position a mismatched Pop_Int gives 0, and Pop_Bool still returns true
    // afterwards.
    EXPECT_EQ(M.Pop_Int(), 0);
    EXPECT_TRUE(M.Pop_Bool());
    EXPECT_EQ(M.Pop_String(), "");
    EXPECT_EQ(M.Pop_Bytes(), (Bytes{1, 2}));

    // Past the end every type gives its zero value, again and again.
    for (int Round = 0; Round < 2; ++Round) {
        EXPECT_EQ(M.Pop_String(), "");
        EXPECT_EQ(M.Pop_Int(), 0);
        EXPECT_EQ(M.Pop_Float(), 0.0);
        EXPECT_FALSE(M.Pop_Bool());
        EXPECT_TRUE(M.Pop_Bytes().empty());
    }
    // Rewind puts the read position back on the first value; the earlier pops are expected not to
    // have removed anything.
    M.Rewind();
    EXPECT_EQ(M.Pop_String(), "text");
    EXPECT_EQ(M.GetTypes(), "sifby") << "popping takes nothing out of the type string";
}

// VerifyTypes must match the whole type string exactly. Once "bi" is pushed, "b" fails, and a
// longer string such as "bb" fails too.
TEST(Message, TypesAreVerifiedAsAWholeString) {
    Message M;
    EXPECT_TRUE(M.VerifyTypes(""));
    M.Push_Bool(false);
    EXPECT_TRUE(M.VerifyTypes("b"));
    EXPECT_FALSE(M.VerifyTypes(""));
    EXPECT_FALSE(M.VerifyTypes("bb"));
    EXPECT_FALSE(M.VerifyTypes("i"));
    M.Push_Int(1);
    EXPECT_TRUE(M.VerifyTypes("bi"));
    EXPECT_FALSE(M.VerifyTypes("b"));
}

TEST(Message, TasksAndRepliesCarryTheirIdentifier) {
    // An identifier of 0 is refused with a null result, which keeps 0 as the task identifier that
    // a plain message reports.
    EXPECT_EQ(Message::NewTask(0), nullptr);
    EXPECT_EQ(Message::NewTaskReply(0), nullptr);

    // The largest uint64_t checks that the task identifier is kept at full width.
    const uint64_t Biggest = std::numeric_limits<uint64_t>::max();
    MessagePtr Task(Message::NewTask(Biggest));
    MessagePtr Reply(Message::NewTaskReply(42));
    Message Plain;
    ASSERT_TRUE(Task && Reply);
    EXPECT_EQ(Task->GetTaskID(), Biggest);
    EXPECT_TRUE(Task->IsTaskRequest());
    EXPECT_EQ(Reply->GetTaskID(), 42u);
    EXPECT_FALSE(Reply->IsTaskRequest());
    EXPECT_EQ(Plain.GetTaskID(), 0u);
    EXPECT_FALSE(Plain.IsTaskRequest());
    EXPECT_EQ(Task->GetTypes(), "");

    // The library numbers its messages: no two share an identifier.
    EXPECT_NE(Task->GetID(), 0u);
    EXPECT_NE(Task->GetID(), Reply->GetID());
    EXPECT_NE(Reply->GetID(), Plain.GetID());
    // A message constructed from nullptr still gets an identifier of its own, distinct from the
    // default-constructed one.
    EXPECT_NE(Message(nullptr).GetID(), Plain.GetID());
}

TEST(Message, BytesArePushedFromEachSource) {
    const uint8_t Raw[] = {0, 255, 7};
    Message M;
    // The pointer-and-length form copies that many bytes; 0 and 255 check that byte values at both
    // ends survive unchanged.
    M.Push_Bytes(Raw, sizeof Raw);
    M.Push_Bytes(nullptr, 0); // an empty value
    // A null pointer with a nonzero length adds nothing, so the type string ends up with four
    // values, not five.
    M.Push_Bytes(nullptr, 5); // nothing to read from: refused
    const Bytes Kept = {9, 8};
    M.Push_Bytes(Kept);
    Bytes Moved = {1, 2, 3};
    M.Push_Bytes(std::move(Moved));

    EXPECT_EQ(M.GetTypes(), "yyyy");
    EXPECT_EQ(M.Pop_Bytes(), (Bytes{0, 255, 7}));
    EXPECT_EQ(M.Pop_Bytes(), Bytes{});
    EXPECT_EQ(M.Pop_Bytes(), (Bytes{9, 8}));
    EXPECT_EQ(M.Pop_Bytes(), (Bytes{1, 2, 3}));
    // The const overload leaves its source vector untouched, while the rvalue overload leaves the
    // moved vector empty.
    EXPECT_EQ(Kept, (Bytes{9, 8}));
    EXPECT_TRUE(Moved.empty());
}

// A push that fails for want of memory (here a size no vector can hold,
// refused before its bytes are read) leaves the message as it was: the values
// pushed later are read back as they were pushed, never from a half-pushed value.
TEST(Message, AFailedPushLeavesTheMessageWhole) {
    static const uint8_t Byte = 7;
    Message M;
    M.Push_Int(5);
    EXPECT_ANY_THROW(M.Push_Bytes(&Byte, std::numeric_limits<size_t>::max() / 2));
    M.Push_String("after");
    M.Push_Bytes(&Byte, 1);

    EXPECT_EQ(M.GetTypes(), "isy");
    EXPECT_EQ(M.Pop_Int(), 5);
    EXPECT_EQ(M.Pop_String(), "after");
    EXPECT_EQ(M.Pop_Bytes(), Bytes{7});
}

TEST(Message, CopiesAreIndependent) {
    MessagePtr Task(Message::NewTask(5));
    Task->Push_String("a");
    Task->Push_Int(1);
    EXPECT_EQ(Task->Pop_String(), "a");

    // The copy takes the task identifier, the request flag, the message identifier and the current
    // read position from its source.
    Message Copy(*Task);
    EXPECT_EQ(Copy.GetTaskID(), 5u);
    EXPECT_TRUE(Copy.IsTaskRequest());
    EXPECT_EQ(Copy.GetID(), Task->GetID());
    EXPECT_EQ(Copy.Pop_Int(), 1) << "the copy reads on where the source stood";

    // Pushing onto the copy and rewinding the source show that neither the values nor the read
    // position are shared.
    Copy.Push_Bool(true);
    Task->Rewind();
    EXPECT_EQ(Task->GetTypes(), "si");
    EXPECT_EQ(Copy.GetTypes(), "sib");
    EXPECT_EQ(Task->Pop_String(), "a");
}

TEST(Message, AMovedFromMessageFailsSoftly) {
    MessagePtr Task(Message::NewTask(3));
    Task->Push_String("x");
    // After the move, *Task is left with no content: every push on it is dropped and every query
    // returns a zero value or false.
    Message Taken(std::move(*Task));
    EXPECT_EQ(Taken.GetTaskID(), 3u);
    EXPECT_EQ(Taken.Pop_String(), "x");

    Message& Empty = *Task;
    Empty.Push_String("ignored");
    Empty.Push_Int(1);
    Empty.Push_Float(1);
    Empty.Push_Bool(true);
    Empty.Push_Bytes(Bytes{1});
    Empty.Push_Bytes("ab", 2);
    Empty.Rewind();
    EXPECT_EQ(Empty.GetTypes(), "");
    EXPECT_EQ(Empty.Pop_String(), "");
    EXPECT_EQ(Empty.Pop_Int(), 0);
    EXPECT_EQ(Empty.Pop_Float(), 0.0);
    EXPECT_FALSE(Empty.Pop_Bool());
    EXPECT_TRUE(Empty.Pop_Bytes().empty());
    // The identifier drops to 0, unlike the nonzero identifier checked for a new task.
    EXPECT_EQ(Empty.GetID(), 0u);
    EXPECT_EQ(Empty.GetTaskID(), 0u);
    EXPECT_FALSE(Empty.IsTaskRequest());
    EXPECT_FALSE(Empty.VerifyTypes("s"));

    // Copying a moved-from message gives another empty message, again with identifier 0.
    Message CopyOfEmpty(Empty);
    EXPECT_EQ(CopyOfEmpty.GetTypes(), "");
    EXPECT_EQ(CopyOfEmpty.GetID(), 0u);
}
