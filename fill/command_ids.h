#pragma once
// Id numbers of the command rows this folder reports changes under when it runs a
// command on its own (the host's clear, Cut's deletion).

namespace fill {

constexpr int kTintFillId = 30332;
constexpr int kClearId = 30302;

} // namespace fill
