#include "clSocket.h"
#include "clSocketUtils.h"

#include <gtest/gtest.h>

TEST(NetworkStream, ThrottlePauseDoesNotOverflow) {
    EXPECT_EQ(TclNetworkStream::ThrottlePause(1, 8000), 1);
    EXPECT_EQ(TclNetworkStream::ThrottlePause(8192, 8000), 8192);
    // 1 MiB batches at a high rate: the product exceeds 32 bits.
    EXPECT_EQ(TclNetworkStream::ThrottlePause(1 << 20, 1000000), 8388);
    EXPECT_EQ(TclNetworkStream::ThrottlePause(0x7FFFFFFF, 0x7FFFFFFF), 8000);
    EXPECT_EQ(TclNetworkStream::ThrottlePause(100, 0), 0);
}

// Without a socket: the checks that need no network.
TEST(NetworkStream, BatchSizeAndStreamChecks) {
    TclTcpClientConnection c;
    try {
        c.NetworkStream();
        ADD_FAILURE();
    } catch (const EclSocketError& e) {
        EXPECT_EQ(e.ErrorCode(), NetworkStreamRequiredCode);
        EXPECT_EQ(e.Message(), u"NetworkStream is required");
    }
    c.SetNetworkStream(std::make_unique<TclNetworkStream>());
    TclNetworkStream* s = c.NetworkStream();
    c.SetBatchSize(0);
    EXPECT_THROW(s->EffectiveBatchSize(), EclSocketError);
    c.SetBatchSize(100);
    c.FBytesToProceed = 250;
    s->FBytesProceed = 200;
    EXPECT_EQ(s->EffectiveBatchSize(), 50); // only what is left of the limit
    EXPECT_FALSE(s->IsProceedLimit());
    s->FBytesProceed = 250;
    EXPECT_TRUE(s->IsProceedLimit());
    s->SetNextAction(saRead);
    s->SetNextAction(saWrite); // never overwrites a pending action
    EXPECT_EQ(s->NextAction(), saRead);
    try {
        c.OpenSession();
        ADD_FAILURE();
    } catch (const EclSocketError& e) {
        EXPECT_EQ(e.ErrorCode(), ConnectionNotActiveCode);
    }
}
