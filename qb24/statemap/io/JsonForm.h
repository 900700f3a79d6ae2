// Which translator kinds have a JSON form that state files and remote state may carry. Pure
// function, any thread.
#pragma once

// False for the kinds whose translators refuse toJson/fromJson (child list 6, ping 9, buffer 20,
// lock-free ring 24) and for codes without a translator kind (22, and everything outside 0..27).
bool translatorHasJsonForm(int typeCode);
