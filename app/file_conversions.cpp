#include "app/file_conversions.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/beside_name.h"
#include "app/read_ahead.h"
#include "converter/detokeniser.h"
#include "converter/vz_image.h"
#include "core/failure_table.h"
#include "core/run_failure.h"
#include "core/terminating_signal.h"
#include "files/file_table.h"
#include "files/reached_files.h"

namespace kelpra {

namespace {

using namespace failures;

enum class FileEnd { Converted, Rejected, Failed, LeftAlone };

// A name as a message shows it: a control byte (below 32, or 127) as "?", so that no name
// can move the cursor or change the colours of a terminal that shows the message.
std::string shownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return shown;
}

// A sink that notes whether a write failed, so that a failure of the walk is told of the file
// it concerns.
class WatchedSink : public ByteSink {
 public:
  explicit WatchedSink(const ByteSink& sink) : sink_(sink) {}

  void writeAt(Offset offset, std::string_view bytes, CallSite site) const override {
    try {
      sink_.writeAt(offset, bytes, site);
    } catch (const RunFailure&) {
      refused_ = true;
      throw;
    }
  }
  bool refused() const { return refused_; }

 private:
  const ByteSink& sink_;
  mutable bool refused_ = false;
};

// A failure, and the name of the file it concerns.
struct FileFailure {
  std::string_view name;
  int number;
};

// Makes the step; a failure it raises, running out of memory included, concerns the file
// named.
template <typename Step>
auto concerning(std::string_view name, const Step& step) -> decltype(step()) {
  try {
    return step();
  } catch (const RunFailure& failure) {
    throw FileFailure{name, failure.number()};
  } catch (const std::bad_alloc&) {
    throw FileFailure{name, kOutOfMemory};
  }
}

class FileConversions {
 public:
  FileConversions(const Conversions& conversions, FileSystem& fileSystem,
                  const StandardChannels& channels)
      : conversions_(conversions), channels_(channels), files_(fileSystem) {}

  RunOutcome run();

 private:
  FileEnd convert(std::size_t index);
  // The name of the FILE's output, as the messages give it.
  std::string outputNameOf(const std::string& file) const;
  bool toStandardOutput() const {
    return std::holds_alternative<ToStandardOutput>(conversions_.destination);
  }
  // Writes the header line and the text of the input into the output. A failure concerns
  // the output when one of its writes failed, else the input.
  void transfer(const ByteSource& input, const ByteSink& output, std::string_view inputName,
                std::string_view outputName);
  // After a failure or a rejection: what is still open is closed, a close that fails is not
  // told of again.
  void closeQuietly();
  void say(std::string_view name, std::string_view text) const;

  const Conversions& conversions_;
  const StandardChannels& channels_;
  FileTable files_;
  // Each FILE resolved once, for the check that no output is one of them and for its open;
  // none for standard input.
  std::vector<std::optional<ResolvedName>> inputs_;
  ReachedFiles inputFiles_;
  // The outputs opened so far.
  ReachedFiles written_;
  std::optional<FileIdentity> standardOutputFile_;
};

RunOutcome FileConversions::run() {
  for (const std::string& file : conversions_.files) {
    if (file == kStandardChannelName) {
      inputs_.emplace_back();
      continue;
    }
    inputs_.push_back(files_.resolveExact(file));
    inputFiles_.add(*inputs_.back());
  }
  if (toStandardOutput()) standardOutputFile_ = regularFileOn(channels_.output);

  int converted = 0;
  int rejected = 0;
  int failed = 0;
  int leftAlone = 0;
  for (std::size_t index = 0; index < conversions_.files.size(); ++index) {
    switch (convert(index)) {
      case FileEnd::Converted:
        ++converted;
        break;
      case FileEnd::Rejected:
        ++rejected;
        break;
      case FileEnd::Failed:
        ++failed;
        break;
      case FileEnd::LeftAlone:
        ++leftAlone;
        break;
    }
  }
  if (conversions_.files.size() > 1 && rejected + failed > 0) {
    std::string counts = "kelpra: " + std::to_string(converted) + " converted, " +
                         std::to_string(rejected) + " rejected, " + std::to_string(failed) +
                         " failed";
    if (leftAlone > 0) counts += ", " + std::to_string(leftAlone) + " left alone";
    writeLine(channels_.errors, counts);
  }
  if (failed > 0) return RunOutcome::Failed;
  return rejected > 0 ? RunOutcome::Rejected : RunOutcome::Converted;
}

std::string FileConversions::outputNameOf(const std::string& file) const {
  if (const auto* named = std::get_if<ToNamedOutput>(&conversions_.destination)) {
    return named->name;
  }
  if (toStandardOutput()) return std::string(kStandardOutputText);
  return besideName(file);
}

FileEnd FileConversions::convert(std::size_t index) {
  raiseIfTerminatingSignal();
  const std::string& file = conversions_.files[index];
  const std::optional<ResolvedName>& input = inputs_[index];
  const std::string inputName = input ? file : std::string(kStandardInputText);
  const std::string outputName = outputNameOf(file);
  std::optional<ResolvedName> output;
  if (!toStandardOutput()) {
    output = files_.resolveExact(outputName);
    if (conversions_.keepExisting && output->file) return FileEnd::LeftAlone;
  }

  try {
    // The input first, with its type byte: only a BASIC program image opens the output.
    std::optional<ByteFile> inputFile;
    std::unique_ptr<ByteSource> stream;
    std::optional<ReadAhead> source;
    concerning(inputName, [&] {
      if (input) {
        inputFile = files_.openToRead(*input);
        if (!inputFile) throw RunFailure(kFileNotFound, CallSite::current());
      } else {
        stream = openStream(channels_.input);
      }
      source.emplace(inputFile ? static_cast<const ByteSource&>(*inputFile) : *stream);
    });
    if (!concerning(inputName, [&] { return isBasicProgram(*source); })) {
      say(inputName, kRejectionText);
      closeQuietly();
      return FileEnd::Rejected;
    }

    if (output) {
      // Replacing the output must never touch an input, nor a text written before.
      if (inputFiles_.reachedBy(*output) || written_.reachedBy(*output)) {
        throw FileFailure{outputName, kFileAlreadyOpen};
      }
      written_.add(*output);
      const ByteFile outputFile =
          concerning(outputName, [&] { return files_.openEmptied(*output); });
      transfer(*source, outputFile, inputName, outputName);
      concerning(outputName, [&] { files_.close(outputFile); });
    } else {
      const std::optional<FileIdentity> inputIdentity =
          input ? input->file->identity : regularFileOn(channels_.input);
      if (standardOutputFile_ && inputIdentity == standardOutputFile_) {
        throw FileFailure{inputName, kFileAlreadyOpen};
      }
      transfer(*source, StreamSink(channels_.output), inputName, outputName);
    }
    // An input that changed while it was converted is not the program that was converted.
    if (inputFile) concerning(inputName, [&] { files_.closeInput(*inputFile); });
    return FileEnd::Converted;
  } catch (const FileFailure& failure) {
    say(failure.name, failureText(failure.number));
  }
  closeQuietly();
  return FileEnd::Failed;
}

void FileConversions::transfer(const ByteSource& input, const ByteSink& output,
                               std::string_view inputName, std::string_view outputName) {
  const WatchedSink watched(output);
  try {
    detokeniseWithHeader(input, watched);
  } catch (const RunFailure& failure) {
    throw FileFailure{watched.refused() ? outputName : inputName, failure.number()};
  } catch (const std::bad_alloc&) {
    throw FileFailure{inputName, kOutOfMemory};
  }
}

void FileConversions::closeQuietly() {
  while (true) {
    try {
      files_.closeAll();
      return;
    } catch (const RunFailure&) {
      // The file counts as closed; the rest are closed on the next pass.
    }
  }
}

void FileConversions::say(std::string_view name, std::string_view text) const {
  writeLine(channels_.errors, "kelpra: " + shownName(name) + ": " + std::string(text));
}

}  // namespace

RunOutcome convertFiles(const Conversions& conversions, FileSystem& fileSystem,
                        const StandardChannels& channels) {
  return FileConversions(conversions, fileSystem, channels).run();
}

}  // namespace kelpra
