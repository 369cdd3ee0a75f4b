// The project's two modules by the id each gives in its description: the key to what the host
// knows of them beyond their pins' names and types.
#pragma once

namespace modhost {

inline constexpr char playerId[] = "VL_Tapeloom2+";
inline constexpr char equalizerId[] = "B-Bandrill5";

}  // namespace modhost
