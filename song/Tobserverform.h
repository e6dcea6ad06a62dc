#pragma once
// Observer windows and their subjects. The classes live with the model, so that a phrase (a
// subject) needs nothing from this layer; this header is where windows and the song find them.
#include "model/Tsubject.h"
