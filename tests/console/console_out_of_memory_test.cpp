// The console when memory runs out while it follows a new size of the display: every
// allocation on the way fails in turn, and each time the model stays as it was and the run
// can still end with its report. A program of its own, for the allocator it replaces.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/scripted_console_io.h"

namespace {

// The allocation that fails: counted down to 0 from the moment it is set; -1 for none.
std::atomic<long> gAllocationsBeforeFailure{-1};

}  // namespace

void* operator new(std::size_t size) {
  if (gAllocationsBeforeFailure.load() >= 0 && gAllocationsBeforeFailure.fetch_sub(1) == 0) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// GCC takes the free below for one of memory from the built-in operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace kelpra {
namespace {

using test::ConsoleEvent;
using test::ScriptedConsoleIo;

std::vector<std::string> rowsOf(const DisplayModel& display) {
  std::vector<std::string> rows;
  for (int row = 1; row <= display.rows(); ++row) rows.push_back(textOf(display.rowCells(row)));
  return rows;
}

TEST(ConsoleOutOfMemory, ANewSizeThatCannotBeShownLeavesTheModelAsItWas) {
  bool resizedAtLast = false;
  long failing = 0;
  for (; !resizedAtLast; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing));
    ASSERT_LT(failing, 100000) << "the allocations never ran out";
    ScriptedConsoleIo io(true, true, true, "abc\r", {30, 6});
    io.at(3, {ConsoleEvent::Kind::Resize, {200, 60}});
    // What the display receives is kept without allocating: only the console's allocations
    // fail.
    io.display.reserve(1 << 20);
    io.output.reserve(1 << 20);
    Console console(io);
    console.clearScreen();
    console.printLine("A line before the question, long enough to wrap");
    std::vector<std::string> before;
    int reads = 0;
    // The resize is taken on the fourth read: one allocation fails on the way to the fifth,
    // unless there are fewer.
    io.beforeRead = [&] {
      ++reads;
      if (reads == 4) {
        before = rowsOf(*console.screen());
        gAllocationsBeforeFailure = failing;
      } else if (reads == 5 && gAllocationsBeforeFailure.exchange(-1) >= 0) {
        resizedAtLast = true;
      }
    };
    bool failed = false;
    try {
      EXPECT_EQ(console.askLine("Q"), "abc");
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    gAllocationsBeforeFailure = -1;
    ASSERT_EQ(failed, !resizedAtLast);
    if (resizedAtLast) {
      EXPECT_EQ(console.screen()->width(), 200);
      EXPECT_EQ(console.screen()->rows(), 60);
      break;
    }
    // The model as it was, and a console that can still write the report.
    EXPECT_EQ(console.screen()->width(), 30);
    EXPECT_EQ(console.screen()->rows(), 6);
    EXPECT_EQ(rowsOf(*console.screen()), before);
    EXPECT_EQ(console.editing(), nullptr);
    console.lineEnd();
    console.printAsIs("Out of memory in module KELPRA");
    EXPECT_EQ(textOf(console.screen()->rowCells(console.screen()->row())).substr(0, 14),
              "Out of memory ");
  }
  // Showing a new size takes allocations of its own, each of which failed once.
  EXPECT_GT(failing, 5);
}

}  // namespace
}  // namespace kelpra
