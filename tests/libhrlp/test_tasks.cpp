// Tasks: a request, its reply, and every way of not getting one.
#include "hrlpfixture.h"

#include <future>

using HRLP::Connection;
using HRLP::Message;
using namespace HRLPTest;

namespace {

// Long enough that a call returning within a few seconds did not time out.
constexpr int64_t Forever = 3600;

// Runs Call on its own thread; the test checks it ends within Limit.
template <class Call> std::future<MessagePtr> Start(Call&& C) {
    // The callable is moved into the lambda, and the raw Message pointer it returns is wrapped in
    // MessagePtr at once, so the future owns the reply even if the test stops before get().
    // launch::async gives each call its own thread, so a call that blocks shows up as a wait
    // timeout instead of hanging the test body.
    return std::async(std::launch::async, [C = std::forward<Call>(C)]() mutable { return MessagePtr(C()); });
}

// Only checks readiness and never calls get(). A false result leaves the call pending, and the
// std::async future's destructor still joins its thread, so a hung call stalls the test at its end
// instead of outliving it.
bool EndsWithin(std::future<MessagePtr>& F, std::chrono::seconds Limit = std::chrono::seconds(10)) {
    return F.wait_for(Limit) == std::future_status::ready;
}

} // namespace

TEST(Task, AnsweredTasksReturnTheirReply) {
    Pair P;
    Answerer A(*P.Listener, [](Message& Request) {
        MessagePtr Reply(Message::NewTaskReply(Request.GetTaskID()));
        Reply->Push_String(Request.Pop_String() + " done");
        return Reply;
    });
    // Twenty tasks in a row on one connection check that each reply carries its own ID and is not
    // marked as a request. The check on GetTypes shows ExecTask leaves the pushed string in the
    // caller's request.
    for (uint64_t Task = 1; Task <= 20; ++Task) {
        MessagePtr Request(Message::NewTask(Task));
        Request->Push_String("ch_ip");
        MessagePtr Reply(P.Connector->ExecTask(Request.get()));
        ASSERT_TRUE(Reply) << Task;
        EXPECT_EQ(Reply->GetTaskID(), Task);
        EXPECT_FALSE(Reply->IsTaskRequest());
        EXPECT_EQ(Reply->Pop_String(), "ch_ip done");
        EXPECT_EQ(Request->GetTypes(), "s") << "the request stays the caller's";
    }
}

TEST(Task, TasksFromSeveralThreadsGetTheirOwnReplies) {
    Pair P;
    Answerer A(*P.Listener, [](Message& Request) {
        MessagePtr Reply(Message::NewTaskReply(Request.GetTaskID()));
        Reply->Push_Int(Request.Pop_Int() * 2);
        return Reply;
    });
    std::vector<std::thread> Threads;
    std::atomic<int> Right{0};
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([&, T] {
            for (int I = 0; I < 50; ++I) {
                // With Value = T * 1000 + I, thread 2's tenth call sends 2009 as task 2010. IDs
                // from the four threads never collide, and Right counts only replies whose value
                // is doubled, so 200 means every reply reached the thread that asked.
                const int64_t Value = T * 1000 + I;
                MessagePtr Request(Message::NewTask(static_cast<uint64_t>(Value + 1)));
                Request->Push_Int(Value);
                MessagePtr Reply(P.Connector->ExecTask(Request.get()));
                Right += Reply && Reply->Pop_Int() == Value * 2;
            }
        });
    for (auto& T : Threads)
        T.join();
    EXPECT_EQ(Right, 200);
}

TEST(Task, WithoutAPeerATaskFailsAtOnce) {
    // Alone has no peer. With an hour-long timeout, returning within ten seconds shows that
    // ExecTask gives up at once instead of waiting.
    Connection Alone(FreePort());
    Alone.SetTaskTimeoutSecs(Forever);
    MessagePtr Request(Message::NewTask(1));
    auto Result = Start([&] { return Alone.ExecTask(Request.get()); });
    ASSERT_TRUE(EndsWithin(Result));
    EXPECT_EQ(Result.get(), nullptr);
}

TEST(Task, OnlyTaskRequestsAreExecuted) {
    Pair P;
    P.Connector->SetTaskTimeoutSecs(Forever);
    Message Plain;
    MessagePtr Reply(Message::NewTaskReply(3));
    // Plain is not a task and Reply is a task reply. Both go to ExecTask on their own threads, so
    // a call that wrongly waits fails the EndsWithin check.
    auto ForPlain = Start([&] { return P.Connector->ExecTask(&Plain); });
    auto ForReply = Start([&] { return P.Connector->ExecTask(Reply.get()); });
    ASSERT_TRUE(EndsWithin(ForPlain));
    ASSERT_TRUE(EndsWithin(ForReply));
    EXPECT_EQ(ForPlain.get(), nullptr);
    EXPECT_EQ(ForReply.get(), nullptr);

    // Neither went out.
    Message Marker;
    // The marker being the first message the listener receives shows neither rejected message was
    // sent.
    Marker.Push_String("marker");
    P.Connector->Send(&Marker);
    MessagePtr First = Receive(*P.Listener);
    ASSERT_TRUE(First);
    EXPECT_EQ(First->Pop_String(), "marker");
}

TEST(Task, AnUnansweredTaskEndsAtItsTimeOut) {
    Pair P;
    // With a one-second timeout, ExecTask below blocks about a second and then returns null, yet
    // the request has already reached the listener.
    P.Connector->SetTaskTimeoutSecs(1);
    MessagePtr Request(Message::NewTask(11));
    EXPECT_EQ(P.Connector->ExecTask(Request.get()), nullptr);
    MessagePtr Arrived(P.Listener->PopNextTaskRequest());
    ASSERT_TRUE(Arrived) << "the request went out";
    EXPECT_EQ(Arrived->GetTaskID(), 11u);

    // Its late reply is dropped and does not answer the next task.
    P.Listener->Send(BoolReply(*Arrived, false).get());
    MessagePtr Next(Message::NewTask(12));
    EXPECT_EQ(P.Connector->ExecTask(Next.get()), nullptr);
    EXPECT_TRUE(P.Connector->IsConnected());
}

TEST(Task, ATimeOutOfZeroOrLessMeansTheDefault) {
    for (int64_t Seconds : {int64_t{0}, int64_t{-5}}) {
        Pair P;
        // Setting 1 first makes the test meaningful: if a value of 0 or -5 were ignored, the
        // one-second timeout would stay and the 1.5 s answer would come too late.
        P.Connector->SetTaskTimeoutSecs(1);
        P.Connector->SetTaskTimeoutSecs(Seconds);
        // Answered after the one second is over, well inside the default five.
        Answerer A(*P.Listener, [](Message& Request) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return BoolReply(Request, true);
        });
        MessagePtr Request(Message::NewTask(1));
        MessagePtr Reply(P.Connector->ExecTask(Request.get()));
        ASSERT_TRUE(Reply) << Seconds;
        EXPECT_TRUE(Reply->Pop_Bool());
    }
}

TEST(Task, StaleRepliesAreDropped) {
    Pair P;
    Answerer A(*P.Listener, [&P](Message& Request) {
        // First a reply to a task long gone, then the real one.
        MessagePtr Stale(Message::NewTaskReply(Request.GetTaskID() + 1000));
        Stale->Push_Bool(false);
        P.Listener->Send(Stale.get());
        return BoolReply(Request, true);
    });
    for (uint64_t Task = 1; Task <= 3; ++Task) {
        MessagePtr Request(Message::NewTask(Task));
        MessagePtr Reply(P.Connector->ExecTask(Request.get()));
        ASSERT_TRUE(Reply);
        EXPECT_EQ(Reply->GetTaskID(), Task);
        EXPECT_TRUE(Reply->Pop_Bool());
    }
    // Recv(false) finding nothing shows the stale replies were not passed on as plain messages.
    EXPECT_EQ(P.Connector->Recv(false), nullptr);
}

TEST(Task, APeerLeavingMidWaitEndsTheTaskAtOnce) {
    Pair P;
    P.Connector->SetTaskTimeoutSecs(Forever);
    MessagePtr Request(Message::NewTask(5));
    auto Result = Start([&] { return P.Connector->ExecTask(Request.get()); });
    // Polls until the listener has taken the request, which proves ExecTask is already waiting
    // before the peer goes away.
    ASSERT_TRUE(WaitUntil([&] {
        MessagePtr Arrived(P.Listener->PopNextTaskRequest());
        return Arrived != nullptr;
    }));
    // Destroying the listener ends the peer. The timeout is an hour, so a return within ten
    // seconds means the disconnect itself ended the wait.
    P.Listener.reset();
    ASSERT_TRUE(EndsWithin(Result));
    EXPECT_EQ(Result.get(), nullptr);
}

TEST(Task, ASecondWaitForTheSameTaskFailsAtOnce) {
    Pair P;
    P.Connector->SetTaskTimeoutSecs(Forever);
    MessagePtr Request(Message::NewTask(8));
    auto First = Start([&] { return P.Connector->ExecTask(Request.get()); });
    MessagePtr Arrived;
    // The comma expression keeps each polled request in Arrived, so the test can answer it later.
    ASSERT_TRUE(WaitUntil([&] { return (Arrived.reset(P.Listener->PopNextTaskRequest()), Arrived != nullptr); }));
    MessagePtr Same(Message::NewTask(8));
    // A second wait on ID 8 while the first is pending must return null at once instead of sharing
    // the reply.
    EXPECT_EQ(P.Connector->ExecTask(Same.get()), nullptr);

    // Answering only now shows the rejected duplicate left the first wait in place.
    P.Listener->Send(BoolReply(*Arrived, true).get());
    ASSERT_TRUE(EndsWithin(First));
    MessagePtr Reply = First.get();
    ASSERT_TRUE(Reply);
    EXPECT_TRUE(Reply->Pop_Bool());
}

TEST(Task, ShutdownWakesEveryWaitingCall) {
    Pair P;
    P.Connector->SetTaskTimeoutSecs(Forever);
    MessagePtr Request(Message::NewTask(2));
    auto Task = Start([&] { return P.Connector->ExecTask(Request.get()); });
    auto Received = Start([&] { return P.Connector->Recv(true); });
    ASSERT_TRUE(WaitUntil([&] { return MessagePtr(P.Listener->PopNextTaskRequest()) != nullptr; }));
    // The 100 ms timeout proves Recv(true) is really blocked before Shutdown, so its return below
    // is caused by Shutdown.
    EXPECT_EQ(Received.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

    P.Connector->Shutdown();
    ASSERT_TRUE(EndsWithin(Task));
    ASSERT_TRUE(EndsWithin(Received));
    EXPECT_EQ(Task.get(), nullptr);
    EXPECT_EQ(Received.get(), nullptr);
    EXPECT_FALSE(P.Connector->IsConnected());
    EXPECT_TRUE(WaitUntil([&] { return !P.Listener->IsConnected(); }));
    EXPECT_EQ(P.Connector->Recv(true), nullptr) << "a shut-down connection never waits";
}

TEST(Task, DestroyingAConnectionReleasesCallsWaitingInIt) {
    Pair P;
    // Kept as a raw pointer because P.Connector.reset() destroys the connection while both threads
    // still reach it through Doomed.
    Connection* Doomed = P.Connector.get();
    Doomed->SetTaskTimeoutSecs(Forever);
    MessagePtr Request(Message::NewTask(6));
    auto Task = Start([&] { return Doomed->ExecTask(Request.get()); });
    auto Received = Start([&] { return Doomed->Recv(true); });
    // Both calls are inside: they hold the state while the connection goes.
    ASSERT_TRUE(WaitUntil([&] { return HRLP::Testing::CallsInside(*Doomed) == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return MessagePtr(P.Listener->PopNextTaskRequest()) != nullptr; }));

    P.Connector.reset(); // shuts the state down: both calls return at once
    ASSERT_TRUE(EndsWithin(Task));
    ASSERT_TRUE(EndsWithin(Received));
    EXPECT_EQ(Task.get(), nullptr);
    EXPECT_EQ(Received.get(), nullptr);
}

// The caller may delete its task while the call waits for the reply: the call
// reads nothing of it after sending, and its wait ends as the reply comes.
TEST(Task, ATaskDeletedWhileItsCallWaitsIsNotReadAgain) {
    Pair P;
    P.Connector->SetTaskTimeoutSecs(Forever);
    for (int Round = 0; Round < 2; ++Round) {
        // Allocated with new so the test can delete it while ExecTask still holds the pointer. A
        // second round reusing ID 9 shows the first round's wait was cleared.
        Message* Request = Message::NewTask(9);
        Request->Push_String("togglegui");
        auto Task = Start([&] { return P.Connector->ExecTask(Request); });
        MessagePtr Received;
        ASSERT_TRUE(WaitUntil([&] {
            Received.reset(P.Listener->PopNextTaskRequest());
            return Received != nullptr;
        }));
        delete Request;
        MessagePtr Other(Message::NewTask(10)); // likely to take the freed memory
        // The answer is sent only after the delete, so the call must match it without reading the
        // freed request.
        P.Listener->Send(BoolReply(*Received, true).get());
        ASSERT_TRUE(EndsWithin(Task)) << Round;
        MessagePtr Reply = Task.get();
        ASSERT_TRUE(Reply) << "round " << Round << ": the wait for task 9 was not cleared";
        EXPECT_EQ(Reply->GetTaskID(), 9u);
    }
}

TEST(Task, RecvWaitsForTheNextPlainMessage) {
    Pair P;
    auto Received = Start([&] { return P.Listener->Recv(true); });
    EXPECT_EQ(Received.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    MessagePtr Task(Message::NewTask(1));
    // The listener's Recv(true) is already waiting; the second 100 ms check shows a task request
    // is not handed to it. Only the plain float message ends the wait.
    P.Connector->Send(Task.get()); // a task request does not end the wait
    EXPECT_EQ(Received.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    Message Plain;
    Plain.Push_Float(0.5);
    P.Connector->Send(&Plain);
    ASSERT_TRUE(EndsWithin(Received));
    MessagePtr Got = Received.get();
    ASSERT_TRUE(Got);
    EXPECT_EQ(Got->Pop_Float(), 0.5);
}
