// Drives the console alone: asks "Reply" again and again and shows each value as "[value]",
// or writes it with printText when it starts with "print ", until the reply is "quit".
#include "services/console/console.h"
#include "services/console/posix_console_io.h"

int main() {
  kelpra::PosixConsoleIo io;
  kelpra::Console console(io);
  try {
    console.clearScreen();
    while (true) {
      const std::string reply = console.askLine("Reply");
      if (reply == "quit") break;
      if (reply.rfind("print ", 0) == 0) {
        console.printText(reply.substr(6));
      } else {
        console.printLine("[" + reply + "]");
      }
    }
  } catch (const kelpra::RunBreak&) {
    console.printPlain("*Break*");
    return 3;
  } catch (const kelpra::RunFailure& failure) {
    return 10 + failure.number() % 100;
  } catch (const kelpra::RunSignal&) {
    return 4;
  }
  return 0;
}
