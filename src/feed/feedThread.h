// What the broker client's thread sets up for itself on the platform.
#pragma once

// Called first on the client's thread: a broker that disappears mid-write
// never ends the tool.
void feedThreadKeepsPipeSignal();
