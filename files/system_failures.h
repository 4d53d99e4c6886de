#pragma once

namespace kelpra {

// The file operation during which the file system refused: finding a name, opening a file
// to read it, creating a missing output, opening an existing output to rewrite it, and the
// transfers and the close.
enum class FileStep { Lookup, Open, Create, Rewrite, Read, Write, Close };

// The failure number for a system error (errno) met during a file operation: the one
// place where the file system's codes meet the run's failure numbers.
int failureForSystemError(FileStep step, int error);

// True for the errors that refuse an access and let opening try the next weaker one.
bool isAccessRefusal(int error);

}  // namespace kelpra
