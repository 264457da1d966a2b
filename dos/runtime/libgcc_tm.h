/* No target-specific libgcc headers: the 486 payload needs none. */
#pragma once
