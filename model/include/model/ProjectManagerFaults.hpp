// A failure hook of the project manager for tests, off unless armed.
#pragma once

namespace qzrt {
namespace projectFaults {

// The next reading of the project file's status after a save that wrote it
// fails with the error number.
void failStatAfterSave(int error);

}  // namespace projectFaults
}  // namespace qzrt
