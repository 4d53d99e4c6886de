// Drives the console alone: asks "Reply" again and again and shows each value as "[value]",
// or writes it with printText when it starts with "print ", until the reply is "quit". Each
// value is also added, with a line feed, to the file "values" in the current directory.
#include <fstream>

#include "console/console.h"
#include "console/terminal/posix_console_io.h"

int main() {
  kelpra::PosixConsoleIo io;
  kelpra::Console console(io);
  int status = 0;
  try {
    console.clearScreen();
    while (true) {
      const std::string reply = console.askLine("Reply");
      std::ofstream("values", std::ios::app) << reply << '\n';
      if (reply == "quit") break;
      if (reply.rfind("print ", 0) == 0) {
        console.printText(reply.substr(6));
      } else {
        console.printLine("[" + reply + "]");
      }
    }
  } catch (const kelpra::RunBreak&) {
    console.printAsIs("*Break*");
    status = 3;
  } catch (const kelpra::RunFailure& failure) {
    status = 10 + failure.number() % 100;
  } catch (const kelpra::RunSignal&) {
    status = 4;
  }
  return status;
}
