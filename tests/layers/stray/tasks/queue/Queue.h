#pragma once
// A folder the layer table does not name: its layer is unknown, so the check must refuse the tree.
struct Queue {};
