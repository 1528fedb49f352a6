#pragma once
// Statuses of the mask operations that paint.

namespace mask {

enum class Status : int { Ok = 0, OutOfMemory = 1, Stopped = 2, NothingToDo = 6 };

} // namespace mask
