/* What libgcc's configure would find for this target: nothing optional. */
#pragma once
