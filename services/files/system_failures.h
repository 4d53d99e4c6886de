#pragma once

namespace kelpra {

// The file operation during which the file system refused.
enum class FileStep { Lookup, Open, Create, Read, Write, Close, Delete };

// The failure number for a system error (errno) met during a file operation: the one
// place where the file system's codes meet the run's failure numbers.
int failureForSystemError(FileStep step, int error);

// True for the errors that refuse an access and let opening try the next weaker one.
bool isAccessRefusal(int error);

}  // namespace kelpra
