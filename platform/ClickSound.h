// A short click on the default sound device, for controls that answer the mouse audibly.
#pragma once

// Requests one click and returns at once. The click plays on a worker thread; without a sound
// library or device nothing happens, silently. A request while a click is still playing is
// dropped, so clicks never pile up.
void PlayClick();
