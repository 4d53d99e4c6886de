#pragma once

#include <string>
#include <string_view>

namespace kelpra {

// The name of the file beside a FILE that -e writes its text into: the FILE's name with its
// last extension replaced by ".BAS" when the extension's letters are all upper case, by
// ".bas" otherwise, and ".bas" added to a name without one (GAME.VZ gives GAME.BAS, game.vz
// game.bas, Game.Vz Game.bas, prog prog.bas). The extension is what follows the last period
// of the last component, where something else than periods stands before that period:
// ".profile" has none.
std::string besideName(std::string_view file);

}  // namespace kelpra
