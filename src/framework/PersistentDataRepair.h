#pragma once
// Brings a save record read from disk within what the game can use, before any part of the game sees it.

#include <cstddef>
#include <string>
#include <vector>

#include "framework/PersistentDataRecords.h"

// Cards of an unknown kind are dropped from both lists, and so are later cards of a kind the collection already
// holds. The pack keeps its first members up to `maxPackMembers`, each kind once, every one the collection's
// own record of its kind. Returns one line per dropped entry, for the log; a record the game wrote itself comes
// back unchanged, with no lines.
std::vector<std::string> RepairLoadedData(PersistentData& data, std::size_t maxPackMembers);
