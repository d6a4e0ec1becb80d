#pragma once
/// The version printed by `upshot --version`.
namespace upshot {
const char* Version();
}
