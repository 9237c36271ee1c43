/*
 * Counts each query before answering, using a mutable counter because the call is const.
 */
#include "platform/network.h"

namespace gr {

bool ScriptedNetwork::isReachable() const {
    ++queries_;
    return reachable_;
}

}  // namespace gr
