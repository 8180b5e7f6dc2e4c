#pragma once
// The icons of res/, built into the program as Qt resources.

#include <QIcon>

// The icon resource with this id (IDI_APP) in every size it comes in; a null icon for another id.
QIcon IconOf(int iconId);
