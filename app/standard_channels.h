#pragma once

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "core/byte_transfers.h"
#include "files/file_system.h"

namespace kelpra {

// The standard channels of a run from the command line, as descriptors; -1 for one that was
// closed when the program started, which neither reads nor writes anything.
struct StandardChannels {
  int input = STDIN_FILENO;
  int output = STDOUT_FILENO;
  int errors = STDERR_FILENO;
};

// A text written to a descriptor as a stream, in order: each write must start where the one
// before ended, from 0 on. A write that fails raises its failure; one that finds the reader
// gone (a closed pipe) raises RunSignal with SIGPIPE instead, so that the run ends at once and
// quietly and the process then dies of SIGPIPE, as a writer to a closed pipe does. A
// terminating signal ends a write that waits for the reader (see awaitReadyOrSignal).
class StreamSink : public ByteSink {
 public:
  explicit StreamSink(int descriptor) : descriptor_(descriptor) {}

  void writeAt(Offset offset, std::string_view bytes,
               CallSite site = CallSite::current()) const override;

 private:
  int descriptor_;
  mutable std::int64_t next_ = 0;
};

// The image on a descriptor, standard input, to read at offsets: a regular file is read
// through the descriptor, a pipe or a socket to its end first, into memory. A terminal or
// another device is refused (Bad file mode) before a byte is read, and so is a directory
// (Path/File access error). A read that fails raises its failure; a terminating signal ends a
// wait for the pipe.
std::unique_ptr<ByteSource> openStream(int descriptor, CallSite site = CallSite::current());

// Which file the descriptor writes or reads, when it is a regular file.
std::optional<FileIdentity> regularFileOn(int descriptor);

// Writes the text, or the line and its line feed, to the descriptor: 0, or the failure number
// of a write that did not take it all.
int writeText(int descriptor, std::string_view text);
int writeLine(int descriptor, std::string_view line);

}  // namespace kelpra
