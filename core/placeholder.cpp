// Keeps the core library non-empty until its first sources land.
namespace Nelo { int core_placeholder = 0; }
