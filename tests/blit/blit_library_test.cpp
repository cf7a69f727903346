// The blit library's devices, contexts, memory, waits and teardown over the simulated
// core, with every failure path reached by injecting a fault into one services call.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "blit_fixture.h"
#include "board/clock.h"

namespace {

using LibraryTest = BlitTest;

// The revision is written only when both pointers are given. With one null pointer the call
// returns BLIT_ERR_BAD_ARGUMENT and major keeps its -5.
TEST_F(LibraryTest, RevisionIs24AndNullPointersWriteNothing) {
  LONG major = 0, minor = 0;
  EXPECT_EQ(GetBlitApiRevision(&major, &minor), BLIT_OK);
  EXPECT_EQ(major, 2);
  EXPECT_EQ(minor, 4);
  major = -5;
  EXPECT_EQ(GetBlitApiRevision(&major, nullptr), BLIT_ERR_BAD_ARGUMENT);
  EXPECT_EQ(major, -5);
}

TEST_F(LibraryTest, EnumerationCountsAndNamesTheDisplay) {
  // With a null array, the call returns the display count instead of a status.
  EXPECT_EQ(KZM2DEnumerateDevices(nullptr), 1);
  BlitDeviceInfo info[1] = {};
  ASSERT_EQ(KZM2DEnumerateDevices(info), BLIT_OK);
  EXPECT_EQ(info[0].dwDeviceId, 1u);
  EXPECT_STREQ(info[0].szName, "Corvane LCD");
  // Enumeration leaves no services object open once it returns.
  EXPECT_EQ(services::backend::OpenObjects(), 0u);

  // The display name comes from a board setting, so a long one shows how much of it szName keeps.
  Set("svc.display.name", "A display name of more than twenty");
  ASSERT_EQ(KZM2DEnumerateDevices(info), BLIT_OK);
  EXPECT_STREQ(info[0].szName, "A display name of m");  // 19 characters survive

  // With no displays, the count is 0.
  Set("svc.displays", "0");
  EXPECT_EQ(KZM2DEnumerateDevices(nullptr), 0);
}

// Each case injects one fault spec, and every exit, failed or not, must close what it opened and
// disconnect once.
TEST_F(LibraryTest, EnumerationFailures) {
  struct Case {
    const char* fault;
    LONG expected;
  };
  const Case cases[] = {
      {"call ServicesEnumerateClassIds", BLIT_ERR_DEVICE},
      {"call ServicesEnumerateDevices", BLIT_ERR_DEVICE},
      {"call ServicesAcquireDeviceData", BLIT_ERR_SERVICES},
      {"call ServicesAllocZeroedUserMemory", BLIT_ERR_OUT_OF_MEMORY},
      {"call ServicesEnumerateClassIds nth 2", BLIT_ERR_DEVICE},
      {"call KZMSRVOpenDCDevice", BLIT_ERR_DEVICE},
      {"call KZMSRVGetDCInfo", BLIT_ERR_FAILED},
      {"call KZMSRVCloseDCDevice", BLIT_ERR_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    board::faults::Clear();
    Fault(c.fault);
    ClearTrace();
    BlitDeviceInfo info[1] = {};
    EXPECT_EQ(KZM2DEnumerateDevices(info), c.expected);
    // Each display opened is closed (or its close tried) before the disconnect.
    int opened = 0;
    // Only display opens that returned a handle are counted, since a failed open has nothing to
    // close.
    for (const auto& line : board::trace::Lines("svc"))
      opened += line.rfind("KZMSRVOpenDCDevice(", 0) == 0 && line.find("-> handle") != std::string::npos;
    EXPECT_EQ(Calls("KZMSRVCloseDCDevice"), opened);
    EXPECT_EQ(Calls("ServicesDisconnect("), 1);  // every exit disconnects
    EXPECT_EQ(services::backend::OpenObjects(), 0u);
  }
  // A failed connection has nothing to disconnect.
  board::faults::Clear();
  // When the connection itself fails, enumeration answers BLIT_ERR_DEVICE and makes no disconnect
  // call.
  Fault("call ServicesConnect");
  ClearTrace();
  EXPECT_EQ(KZM2DEnumerateDevices(nullptr), BLIT_ERR_DEVICE);
  EXPECT_EQ(Calls("ServicesDisconnect"), 0);
}

// Each case fails one step of context creation on a fresh board, either by a fault or by a board
// setting. It then checks that no services object stays open and that the caller's pointer is
// untouched.
TEST_F(LibraryTest, CreationFailuresLeaveNothingOpen) {
  struct Case {
    const char* fault;  // or a setting "key=value"
    LONG expected;
  };
  // A heaps list of 1, 2 and 0x5000001 has no id whose low 24 bits are 0 (0x5000001 & 0xFFFFFF is
  // 1), so creation fails just as with none.
  const Case cases[] = {
      {"call ServicesAllocZeroedUserMemory", BLIT_ERR_OUT_OF_MEMORY},
      {"call ServicesConnect", BLIT_ERR_FAILED},
      {"call ServicesOpenEventObject", BLIT_ERR_FAILED},
      {"call ServicesEnumerateDevices", BLIT_ERR_DEVICE},
      {"call ServicesAcquireDeviceData", BLIT_ERR_SERVICES},
      {"call ServicesCreateMemoryContext", BLIT_ERR_SERVICES},
      {"svc.heaps=none", BLIT_ERR_FAILED},
      {"svc.heaps=1,2,0x5000001", BLIT_ERR_FAILED},
      {"call KZMSRVGetDCInfo", BLIT_ERR_FAILED},
      {"call KZMSRVEnumDCFormats", BLIT_ERR_FAILED},
      {"call KZMSRVEnumDCFormats nth 2", BLIT_ERR_FAILED},
      {"call ServicesAllocUserMemory", BLIT_ERR_OUT_OF_MEMORY},
      {"call ServicesAllocUserMemory nth 2", BLIT_ERR_OUT_OF_MEMORY},
      {"call KZMSRVEnumDCDims", BLIT_ERR_FAILED},
      {"call KZMSRVEnumDCDims nth 2", BLIT_ERR_FAILED},
      {"call KZMSRVGetDCSystemBuffer", BLIT_ERR_FAILED},
      {"call KZMSRVMapDeviceClassMemory", BLIT_ERR_FAILED},
      {"call HLXCreateTransferContext", BLIT_ERR_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    OpenBoard();
    std::string spec = c.fault;
    // A spec with '=' is a setting key and value; anything else is a fault spec.
    if (auto eq = spec.find('='); eq != std::string::npos) {
      Set(spec.substr(0, eq).c_str(), spec.substr(eq + 1).c_str());
    } else {
      Fault(spec);
    }
    // 0x1 only marks the pointer as untouched; it is compared, never dereferenced.
    BlitContext* ctx = reinterpret_cast<BlitContext*>(0x1);
    EXPECT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), c.expected);
    EXPECT_EQ(ctx, reinterpret_cast<BlitContext*>(0x1)) << "the output is written only on success";
    EXPECT_EQ(services::backend::OpenObjects(), 0u);
  }
  OpenBoard();
  // A null output pointer is refused and leaves nothing open.
  EXPECT_EQ(KZM2DCreateDeviceContext(1, nullptr, 0), BLIT_ERR_BAD_ARGUMENT);
  EXPECT_EQ(services::backend::OpenObjects(), 0u);
}

// The release calls a failed creation or a close makes, in the order made; a call that
// failed by an injected fault counts too.
std::vector<std::string> ReleaseCalls() {
  // A trace line starts with the call name, ended by '(' or ':'. Each line whose name is one of
  // these release calls adds that name, so a repeated call appears each time it was made.
  static const char* const kReleases[] = {"KZMSRVUnmapDeviceClassMemory", "HLXDestroyTransferContext",
                                          "KZMSRVCloseDCDevice", "ServicesCloseEventObject",
                                          "ServicesDestroyMemoryContext", "ServicesDisconnect"};
  std::vector<std::string> calls;
  for (const auto& line : board::trace::Lines("svc")) {
    std::string name = line.substr(0, line.find_first_of("(:"));
    for (const char* r : kReleases)
      if (name == r) calls.push_back(name);
  }
  return calls;
}

// Each case stops creation at a different point. The expected list holds only the releases for
// what had been acquired by then, in the same order a full close uses.
TEST_F(LibraryTest, ReleaseOrderOnFailedCreationAndClose) {
  struct Case {
    const char* name;
    std::vector<std::string> faults;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"transfer context refused",
       {"call HLXCreateTransferContext"},
       {"KZMSRVUnmapDeviceClassMemory", "KZMSRVCloseDCDevice", "ServicesCloseEventObject",
        "ServicesDestroyMemoryContext", "ServicesDisconnect"}},
      // The display open closes the display; when that fails, creation closes it again.
      {"display info refused, first close fails",
       {"call KZMSRVGetDCInfo", "call KZMSRVCloseDCDevice once"},
       {"KZMSRVCloseDCDevice", "KZMSRVCloseDCDevice", "ServicesCloseEventObject", "ServicesDestroyMemoryContext",
        "ServicesDisconnect"}},
      {"devices not listed", {"call ServicesEnumerateDevices"}, {"ServicesCloseEventObject", "ServicesDisconnect"}},
      {"event object refused", {"call ServicesOpenEventObject"}, {"ServicesDisconnect"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBoard();
    for (const auto& f : c.faults) Fault(f);
    // The trace is cleared after the faults are added, so that only creation's calls are counted.
    ClearTrace();
    BlitContext* ctx = nullptr;
    EXPECT_NE(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
    EXPECT_EQ(ReleaseCalls(), c.expected);
    EXPECT_EQ(services::backend::OpenObjects(), 0u);
  }
  OpenBoard();
  BlitContext* ctx = nullptr;
  // A successful context's close makes all six release calls, unmap first and disconnect last.
  ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
  ClearTrace();
  EXPECT_EQ(CloseBlitContext(ctx), BLIT_OK);
  EXPECT_EQ(ReleaseCalls(), (std::vector<std::string>{"KZMSRVUnmapDeviceClassMemory", "HLXDestroyTransferContext",
                                                      "KZMSRVCloseDCDevice", "ServicesCloseEventObject",
                                                      "ServicesDestroyMemoryContext", "ServicesDisconnect"}));
}

// Heap ids 0 and 0x3000000 both have 0 in their low 24 bits, and memory comes from 0x3000000, the
// later of the two.
TEST_F(LibraryTest, GeneralHeapIsTheLastWhoseLow24IdBitsAre0) {
  Set("svc.heaps", "0,1,0x3000000");
  BlitContext* ctx = nullptr;
  ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
  BlitMemory* mem = nullptr;
  ASSERT_EQ(AllocBlitMemory(ctx, 64, 16, 0, &mem), BLIT_OK);
  EXPECT_EQ(mem->psMemInfo->dwHeapId, 0x3000000u);
  EXPECT_EQ(FreeBlitMemory(ctx, mem), BLIT_OK);
  EXPECT_EQ(CloseBlitContext(ctx), BLIT_OK);
}

// A failed display open does not fail creation; the context is made without a display.
TEST_F(LibraryTest, ContextWithoutADisplay) {
  Fault("call KZMSRVOpenDCDevice");
  BlitContext* ctx = nullptr;
  ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
  BlitMemory* fb = nullptr;
  LONG f, w, h, s, r;
  EXPECT_EQ(KZM2DGetFrameBuffer(ctx, 0, &fb), BLIT_ERR_NO_DISPLAY);
  EXPECT_EQ(KZM2DGetScreenMode(ctx, &f, &w, &h, &s, &r), BLIT_ERR_NO_DISPLAY);
  // Memory still works.
  BlitMemory* mem = nullptr;
  ASSERT_EQ(AllocBlitMemory(ctx, 256, 16, 0, &mem), BLIT_OK);
  EXPECT_EQ(FreeBlitMemory(ctx, mem), BLIT_OK);
  EXPECT_EQ(CloseBlitContext(ctx), BLIT_OK);
  EXPECT_EQ(services::backend::OpenObjects(), 0u);
}

TEST_F(LibraryTest, FrameBufferAndScreenMode) {
  BlitContext* ctx = nullptr;
  ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
  BlitMemory *fb = nullptr, *again = nullptr;
  // Only frame buffer index 0 exists.
  EXPECT_EQ(KZM2DGetFrameBuffer(ctx, 1, &fb), BLIT_ERR_BAD_ARGUMENT);
  ASSERT_EQ(KZM2DGetFrameBuffer(ctx, 0, &fb), BLIT_OK);
  ASSERT_EQ(KZM2DGetFrameBuffer(ctx, 0, &again), BLIT_OK);
  // A repeated request returns the same record, not a new one.
  EXPECT_EQ(fb, again);
  EXPECT_EQ(fb->dwKind, static_cast<DWORD>(BLIT_MEM_FRAME_BUFFER));
  // 800 × 480 pixels at 2 bytes each for RGB565 make 768000 bytes.
  EXPECT_EQ(fb->dwSize, 800u * 480 * 2);
  // Its CPU address is the board screen's own pixel memory, so writes through it land on the
  // screen.
  EXPECT_EQ(fb->pvCpuAddress, board::TheScreen().Bits());

  LONG f = -1, w = 0, h = 0, s = 0, r = -1;
  ASSERT_EQ(KZM2DGetScreenMode(ctx, &f, &w, &h, &s, &r), BLIT_OK);
  EXPECT_EQ(f, BLIT_FMT_RGB565);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 480);
  // A stride of 1600 is 800 pixels × 2 bytes.
  EXPECT_EQ(s, 1600);
  EXPECT_EQ(r, 0);
  // A null output pointer makes the whole call BLIT_ERR_BAD_ARGUMENT.
  EXPECT_EQ(KZM2DGetScreenMode(ctx, &f, &w, nullptr, &s, &r), BLIT_ERR_BAD_ARGUMENT);
  // The frame buffer is the context's: freeing it does nothing.
  BlitMemory copy = *fb;
  EXPECT_EQ(FreeBlitMemory(ctx, fb), BLIT_OK);
  EXPECT_EQ(std::memcmp(&copy, fb, sizeof copy), 0);
  EXPECT_EQ(CloseBlitContext(ctx), BLIT_OK);
}

// Each display format code set on the board maps to one blit format. Code 2 has no mapping, so the
// call fails and the format stays at -1.
TEST_F(LibraryTest, ScreenModeByDisplayFormat) {
  struct Case {
    const char* format;
    LONG result;
    LONG blitFormat;
  };
  const Case cases[] = {{"1", BLIT_OK, BLIT_FMT_RGB565},    {"3", BLIT_OK, BLIT_FMT_RGB888},
                        {"18", BLIT_OK, BLIT_FMT_ARGB1555}, {"19", BLIT_OK, BLIT_FMT_ARGB4444},
                        {"20", BLIT_OK, BLIT_FMT_ARGB8888}, {"2", BLIT_ERR_FAILED, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Set("svc.display.format", c.format);
    BlitContext* ctx = nullptr;
    ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
    LONG f = -1, w = 0, h = 0, s = 0, r = -1;
    EXPECT_EQ(KZM2DGetScreenMode(ctx, &f, &w, &h, &s, &r), c.result);
    EXPECT_EQ(f, c.blitFormat);
    EXPECT_EQ(w, 800);  // written before the format is mapped
    EXPECT_EQ(r, 0);
    CloseBlitContext(ctx);
  }
}

TEST_F(LibraryTest, ArgbScreen) {
  // On a 640x400 ARGB8888 screen, the stride is 640 × 4 = 2560 bytes.
  OpenBoard("set screen 640x400 argb8888\n");
  BlitContext* ctx = nullptr;
  ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
  LONG f, w, h, s, r;
  ASSERT_EQ(KZM2DGetScreenMode(ctx, &f, &w, &h, &s, &r), BLIT_OK);
  EXPECT_EQ(f, BLIT_FMT_ARGB8888);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(s, 2560);
  CloseBlitContext(ctx);
}

// A context with a source block and a fill queued on it.
class WaitTest : public BlitTest {
 protected:
  // Each test starts with a context and a 16384-byte block, 64 × 64 ARGB8888 pixels.
  void SetUp() override {
    BlitTest::SetUp();
    ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx_, 0), BLIT_OK);
    ASSERT_EQ(AllocBlitMemory(ctx_, 64 * 64 * 4, 16, 0, &mem_), BLIT_OK);
  }
  void TearDown() override {
    // Let every queued blit finish, so that the memory is released whatever the test left.
    services::backend::SetClockSource(nullptr);
    // Waits on the board until the backend reports no transfer pending.
    board::WaitUntil([] { return services::backend::PendingTransfers() == 0; }, std::nullopt, board::WaitKind::Plain);
    if (mem_) FreeBlitMemory(ctx_, mem_);
    CloseBlitContext(ctx_);
    BlitTest::TearDown();
  }
  // Fills all of mem_ with one colour: 64 × 64 pixels at a stride of 64 × 4 = 256 bytes.
  void QueueFill() {
    BlitDescriptor d{};
    d.dwRop = 0xF0;
    d.dwFillColour = 0xFF0000;
    d.pDstMem = mem_;
    d.lDstStride = 256;
    d.lDstWidth = 64;
    d.lDstHeight = 64;
    d.lDstFormat = BLIT_FMT_ARGB8888;
    ASSERT_EQ(KZM2DBlt(ctx_, &d), BLIT_OK);
  }
  BlitContext* ctx_ = nullptr;
  BlitMemory* mem_ = nullptr;
};

// A wait of 0 only checks for completion, while a wait of 1 blocks on the event object until the
// fill completes.
TEST_F(WaitTest, WaitsUntilTheBlitIsDone) {
  EXPECT_EQ(WaitForBlits(ctx_, mem_, 0), BLIT_OK);  // nothing queued
  QueueFill();
  ClearTrace();
  EXPECT_EQ(WaitForBlits(ctx_, mem_, 0), BLIT_ERR_NOT_COMPLETE);
  EXPECT_EQ(Calls("KZMSRVEventObjectWait"), 0);
  EXPECT_EQ(WaitForBlits(ctx_, mem_, 1), BLIT_OK);
  EXPECT_EQ(Calls("KZMSRVEventObjectWait(") , 1);
  EXPECT_EQ(Calls("transfer "), 1) << "its completion is traced";
  uint32_t pixel;
  std::memcpy(&pixel, mem_->pvCpuAddress, 4);
  EXPECT_EQ(pixel, 0xFF0000u) << "the fill was done when the wait returned";
}

// Each case makes the completion query or the event wait fail and checks the status WaitForBlits
// gives for it. Clearing the fault and waiting again must then finish the fill, so the next case
// starts with nothing queued.
TEST_F(WaitTest, CompletionStatusesAndFailures) {
  struct Case {
    const char* fault;
    LONG expected;
  };
  const Case cases[] = {
      {"call HLX2DQueryBlitsComplete error 13", BLIT_ERR_NOT_COMPLETE},
      {"call HLX2DQueryBlitsComplete error 5", BLIT_ERR_FAILED},
      {"call HLX2DQueryBlitsComplete error 1 nth 2", BLIT_ERR_FAILED},
      {"call KZMSRVEventObjectWait", BLIT_ERR_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    board::faults::Clear();
    QueueFill();
    Fault(c.fault);
    EXPECT_EQ(WaitForBlits(ctx_, mem_, 1), c.expected);
    board::faults::Clear();
    EXPECT_EQ(WaitForBlits(ctx_, mem_, 1), BLIT_OK);
  }
  // Both the block and its info record are copies, so setting dwSyncObject to 0 leaves the real
  // block as it was.
  BlitMemory noSync = *mem_;
  SVC_MEM_INFO info = *mem_->psMemInfo;
  info.dwSyncObject = 0;
  noSync.psMemInfo = &info;
  // A block without a sync object cannot be waited on.
  EXPECT_EQ(WaitForBlits(ctx_, &noSync, 1), BLIT_ERR_BAD_ARGUMENT);
  EXPECT_EQ(WaitForBlits(nullptr, mem_, 1), BLIT_ERR_BAD_ARGUMENT);
}

// The settings every request reads are taken as they stand, also when they changed
// after the first requests.
TEST_F(WaitTest, TimingSettingsChangedBetweenRequestsApply) {
  // The first fill is queued and waited for under the old settings, so the second fill is the
  // first to meet the new ones.
  QueueFill();
  ASSERT_EQ(WaitForBlits(ctx_, mem_, 1), BLIT_OK);
  Set("svc.blit.time", "40");
  Set("svc.clock.start", "7000");
  ClearTrace();
  const board::Millis queued = board::Now();
  QueueFill();
  const auto lines = board::trace::Lines("svc");
  ASSERT_FALSE(lines.empty());
  // The trace's last line is the new fill, due 40 ms after it was queued, by the new blit time.
  EXPECT_NE(lines.back().find("done at " + std::to_string(queued + 40) + " ms"), std::string::npos) << lines.back();
  // The services clock starts at 7000 and adds board time × 1000.
  EXPECT_EQ(ServicesClock(), 7000u + static_cast<uint32_t>(board::Now() * 1000));
}

TEST_F(WaitTest, GivesUpAfterTheLimit) {
  // At 2000 ms a blit, the fill outlasts anything the wait allows.
  Set("svc.blit.time", "2000");
  QueueFill();
  ClearTrace();
  EXPECT_EQ(WaitForBlits(ctx_, mem_, 1), BLIT_ERR_NOT_COMPLETE);
  // Woken every 100 ms: the first wake-up past 500000 microseconds gives up.
  EXPECT_EQ(Calls("KZMSRVEventObjectWait("), 6);
  // The free also waits for the blit. Finding it unfinished, it keeps the block, and TearDown
  // frees it once the transfer ends.
  EXPECT_EQ(FreeBlitMemory(ctx_, mem_), BLIT_ERR_NOT_COMPLETE) << "memory still in use is kept";
}

TEST_F(WaitTest, ElapsedTimeAcrossTheClockWrap) {
  // At 10000 ms a blit, the fill stays queued through the whole wait.
  Set("svc.blit.time", "10000");
  QueueFill();
  // 16 below the wrap, then 500000 counted across it (499985 + 15), then one more.
  auto stamps = std::make_shared<std::deque<uint32_t>>(std::deque<uint32_t>{0xFFFFFFF0u, 499985u, 499986u});
  // Each read returns the next stamp, and the last stamp repeats once the others are used up.
  services::backend::SetClockSource([stamps] {
    uint32_t v = stamps->front();
    if (stamps->size() > 1) stamps->pop_front();
    return v;
  });
  ClearTrace();
  EXPECT_EQ(WaitForBlits(ctx_, mem_, 1), BLIT_ERR_NOT_COMPLETE);
  EXPECT_EQ(Calls("HLX2DQueryBlitsComplete("), 2) << "500000 is not past the limit; 500001 is";
  services::backend::SetClockSource(nullptr);
}

// Each case makes one kind of block: one allocated through the library, or a foreign block that is
// wrapped or mapped. It may fail the block's release and checks the result, and a failed free is
// retried so that no case leaves a block behind.
TEST_F(WaitTest, FreeByKind) {
  // Foreign blocks are registered on this context's memory context, where the library releases
  // them.
  HANDLE memContext = ctx_->hMemContext;
  struct Case {
    const char* name;
    DWORD kind;
    uint32_t origin;
    const char* fault;
    LONG expected;
  };
  const Case cases[] = {
      {"allocated", BLIT_MEM_ALLOCATED, SVC_MEM_ORIGIN_ALLOCATED, nullptr, BLIT_OK},
      {"allocated, free fails", BLIT_MEM_ALLOCATED, SVC_MEM_ORIGIN_ALLOCATED, "call ServicesFreeDeviceMemory",
       BLIT_ERR_SERVICES},
      {"wrapped", BLIT_MEM_WRAPPED, SVC_MEM_ORIGIN_WRAPPED, nullptr, BLIT_OK},
      {"wrapped, unwrap fails", BLIT_MEM_WRAPPED, SVC_MEM_ORIGIN_WRAPPED, "call KZMSRVUnwrapExtMemory",
       BLIT_ERR_SERVICES},
      {"mapped", BLIT_MEM_MAPPED, SVC_MEM_ORIGIN_DEVICE_MAP, nullptr, BLIT_OK},
      {"mapped, unmap fails", BLIT_MEM_MAPPED, SVC_MEM_ORIGIN_DEVICE_MAP, "call KZMSRVUnmapDeviceMemory",
       BLIT_ERR_UNMAP},
      {"unknown kind", 5, SVC_MEM_ORIGIN_ALLOCATED, nullptr, BLIT_ERR_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    board::faults::Clear();
    // Allocated blocks come from AllocBlitMemory; the others are registered with the backend and
    // given a record built here.
    SVC_MEM_INFO* info = c.origin == SVC_MEM_ORIGIN_ALLOCATED
                             ? nullptr
                             : services::backend::AddForeignBlock(memContext, 4096, c.origin);
    BlitMemory* mem = nullptr;
    if (!info) {
      ASSERT_EQ(AllocBlitMemory(ctx_, 4096, 16, 0, &mem), BLIT_OK);
    } else {
      mem = static_cast<BlitMemory*>(ServicesAllocZeroedUserMemory(sizeof(BlitMemory)));
      mem->psMemInfo = info;
    }
    // The kind is set after the block is made, so the unknown-kind case can point at an allocated
    // block.
    mem->dwKind = c.kind;
    if (c.fault) Fault(c.fault);
    ClearTrace();
    EXPECT_EQ(FreeBlitMemory(ctx_, mem), c.expected);
    EXPECT_EQ(Calls("HLX2DQueryBlitsComplete("), 1) << "waits before releasing";
    if (c.expected != BLIT_OK) {
      // The record stays, so the caller may try again.
      EXPECT_NE(mem->psMemInfo, nullptr);
      board::faults::Clear();
      // The unknown kind is retried as allocated, which is what its block is.
      mem->dwKind = c.kind == 5 ? BLIT_MEM_ALLOCATED : c.kind;
      EXPECT_EQ(FreeBlitMemory(ctx_, mem), BLIT_OK);
    }
  }
  EXPECT_EQ(FreeBlitMemory(ctx_, nullptr), BLIT_ERR_BAD_ARGUMENT);
}

TEST_F(WaitTest, AllocationFailures) {
  // 0x1 only marks the output pointer as untouched; it is compared, never dereferenced.
  BlitMemory* mem = reinterpret_cast<BlitMemory*>(0x1);
  Fault("call ServicesAllocZeroedUserMemory");
  EXPECT_EQ(AllocBlitMemory(ctx_, 64, 16, 0, &mem), BLIT_ERR_OUT_OF_MEMORY);
  // The first fault was used by the call before, so this call meets only the device-memory fault.
  Fault("call ServicesAllocDeviceMemory");
  EXPECT_EQ(AllocBlitMemory(ctx_, 64, 16, 0, &mem), BLIT_ERR_SERVICES);
  EXPECT_EQ(mem, reinterpret_cast<BlitMemory*>(0x1));
  EXPECT_EQ(AllocBlitMemory(ctx_, 64, 16, 0, nullptr), BLIT_ERR_BAD_ARGUMENT);
}

// Closing a null context succeeds and does nothing.
TEST_F(LibraryTest, CloseRunsEveryStep) {
  EXPECT_EQ(CloseBlitContext(nullptr), BLIT_OK);
  const char* steps[] = {"call KZMSRVUnmapDeviceClassMemory", "call HLXDestroyTransferContext",
                         "call KZMSRVCloseDCDevice", "call ServicesCloseEventObject",
                         "call ServicesDestroyMemoryContext", "call ServicesDisconnect"};
  // Each close step fails in turn on a fresh context, and the close reports BLIT_ERR_FAILED.
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    OpenBoard();
    BlitContext* ctx = nullptr;
    ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx, 0), BLIT_OK);
    Fault(step);
    ClearTrace();
    EXPECT_EQ(CloseBlitContext(ctx), BLIT_ERR_FAILED);
    EXPECT_EQ(Calls("ServicesDisconnect"), 1) << "the steps after the failed one still run";
  }
}

// Rotated copies through the library land where the rotation puts them, clipped or not.
TEST_F(WaitTest, RotatedCopiesPlaceEveryPixel) {
  // The 16 × 16 source pixels encode their own position as 0xFF000000 | y << 8 | x, so each
  // destination pixel shows which source pixel reached it.
  BlitMemory* src = nullptr;
  ASSERT_EQ(AllocBlitMemory(ctx_, 16 * 16 * 4, 16, 0, &src), BLIT_OK);
  auto* s = static_cast<uint32_t*>(src->pvCpuAddress);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s[y * 16 + x] = 0xFF000000u | (y << 8) | x;
  // dx and dy give each landing offset from the destination origin (21, 18). turned marks the
  // quarter turns, where the destination is 3 wide and 5 high.
  struct Case {
    DWORD flag;
    // Where source pixel (x, y) of a 5 x 3 source lands, relative to the destination rectangle.
    int (*dx)(int x, int y);
    int (*dy)(int x, int y);
    bool turned;
  };
  const Case cases[] = {
      {0, [](int x, int) { return x; }, [](int, int y) { return y; }, false},
      {BLIT_FLAG_ROTATE_90, [](int, int y) { return 2 - y; }, [](int x, int) { return x; }, true},
      {BLIT_FLAG_ROTATE_180, [](int x, int) { return 4 - x; }, [](int, int y) { return 2 - y; }, false},
      {BLIT_FLAG_ROTATE_270, [](int, int y) { return y; }, [](int x, int) { return 4 - x; }, true},
  };
  // The first clip is the whole 64 × 64 surface.
  const BlitClipRect clips[] = {{0, 0, 64, 64}, {22, 19, 24, 23}};
  for (const auto& c : cases) {
    for (const auto& clip : clips) {
      SCOPED_TRACE(testing::Message() << "flag 0x" << std::hex << c.flag << " clip " << std::dec << clip.lLeft);
      // After zeroing, any nonzero pixel was written by this copy, since every source pixel has
      // alpha 0xFF.
      std::memset(mem_->pvCpuAddress, 0, mem_->dwSize);
      BlitDescriptor d{};
      d.dwRop = 0xCC;
      d.dwFlags = c.flag;
      d.pDstMem = mem_;
      d.lDstStride = 256;
      d.lDstX = 21;
      d.lDstY = 18;
      // Quarter turns swap the destination's width and height, so 5 × 3 becomes 3 × 5.
      d.lDstWidth = c.turned ? 3 : 5;
      d.lDstHeight = c.turned ? 5 : 3;
      d.lDstFormat = BLIT_FMT_ARGB8888;
      d.lDstSurfWidth = 64;
      d.lDstSurfHeight = 64;
      d.pSrcMem = src;
      // The source stride is 16 pixels × 4 bytes.
      d.lSrcStride = 64;
      // The source rectangle starts at (1, 2), so its pixel (x, y) holds the value for (x + 1, y +
      // 2).
      d.lSrcX = 1;
      d.lSrcY = 2;
      d.lSrcWidth = 5;
      d.lSrcHeight = 3;
      d.lSrcFormat = BLIT_FMT_ARGB8888;
      d.lSrcSurfWidth = 16;
      d.lSrcSurfHeight = 16;
      ASSERT_EQ(QueueClippedBlit(ctx_, &d, 1, &clip), BLIT_OK);
      ASSERT_EQ(WaitForBlits(ctx_, mem_, 1), BLIT_OK);
      const auto* out = static_cast<const uint32_t*>(mem_->pvCpuAddress);
      int written = 0;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
          // With ROTATE_90, rectangle pixel (0, 0) lands at (21 + 2, 18 + 0) = (23, 18) and must
          // hold 0xFF000201.
          int px = 21 + c.dx(x, y), py = 18 + c.dy(x, y);
          bool inside = px >= clip.lLeft && px < clip.lRight && py >= clip.lTop && py < clip.lBottom;
          uint32_t expected = inside ? (0xFF000000u | (y + 2) << 8 | (x + 1)) : 0;
          EXPECT_EQ(out[py * 64 + px], expected) << "source (" << x << "," << y << ") at (" << px << "," << py << ")";
          written += inside;
        }
      // Counting nonzero pixels over the whole surface catches any write outside the clip or the
      // rectangle.
      int nonzero = 0;
      for (int i = 0; i < 64 * 64; ++i) nonzero += out[i] != 0;
      EXPECT_EQ(nonzero, written) << "nothing written outside the rectangle";
    }
  }
  FreeBlitMemory(ctx_, src);
}

}  // namespace
