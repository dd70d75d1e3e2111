// SPDX-License-Identifier: MIT
// The resources themselves are files in this folder; Qt's resource compiler builds them in.
