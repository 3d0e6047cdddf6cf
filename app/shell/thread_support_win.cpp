// The thread support that the C++ run time asks of the POSIX thread layer,
// made directly of Windows' own: mutexes, condition variables, one-time
// initialisation and thread-specific values. The compiler's run time (the
// guard of function-local statics, the exception allocator, the per-thread
// exception state) calls these few functions, and our mutexes are
// std::mutex, which calls them too. Without these definitions the link
// takes them from the winpthreads library, which brings its thread
// creation, cancellation, read-write locks and signal emulation along
// (about 32 KB of the program). The program starts its threads with
// CreateThread and the like, never with std::thread; a program that did
// would fail to link (the library's pthread_create would clash with these).
//
// Layout and static initialisers follow <pthread.h>: a mutex or condition
// variable is one pointer-sized word, negative while statically
// initialised; a key is an unsigned index; a once flag a long.
//
// Its test builds it with THREAD_SUPPORT_OWN_NAMES, which gives the
// functions other names, beside the library's (GoogleTest's clocks bring
// winpthreads in).

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#ifdef THREAD_SUPPORT_OWN_NAMES
#define THREAD_SUPPORT_NAME(name) own_##name
#else
#define THREAD_SUPPORT_NAME(name) name
#endif

namespace {

using TMutexWord = intptr_t; // pthread_mutex_t
using TCondWord = intptr_t;  // pthread_cond_t
using TOnceWord = long;      // pthread_once_t
using TKeyWord = unsigned;   // pthread_key_t
using TDestructor = void (*)(void*);

// A mutex word holds its critical section once used: critical sections are
// recursive, so that the recursive and error-checking initialisers are
// served too (a correct program never relocks the others).
CRITICAL_SECTION* SectionOf(TMutexWord* m)
{
    TMutexWord word = __atomic_load_n(m, __ATOMIC_ACQUIRE);
    if (word >= 0) return reinterpret_cast<CRITICAL_SECTION*>(word);
    auto* section = static_cast<CRITICAL_SECTION*>(HeapAlloc(GetProcessHeap(), 0, sizeof(CRITICAL_SECTION)));
    if (!section) return nullptr;
    InitializeCriticalSection(section);
    if (__atomic_compare_exchange_n(m, &word, reinterpret_cast<TMutexWord>(section), false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE))
        return section;
    // Another thread was first: use its section.
    DeleteCriticalSection(section);
    HeapFree(GetProcessHeap(), 0, section);
    return reinterpret_cast<CRITICAL_SECTION*>(word);
}

// A condition variable lives in its word (CONDITION_VARIABLE is one pointer,
// zero when new); the static initialiser is turned into that zero on first
// use. No state of a condition variable is ever negative.
CONDITION_VARIABLE* VariableOf(TCondWord* c)
{
    TCondWord word = __atomic_load_n(c, __ATOMIC_ACQUIRE);
    if (word < 0) __atomic_compare_exchange_n(c, &word, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    return reinterpret_cast<CONDITION_VARIABLE*>(c);
}

// Thread-specific values are fiber-local storage, whose slots call a
// function with the value when a thread ends, as a key's destructor is
// called. Those functions are WINAPI: each key slot has one that calls the
// key's own destructor.
constexpr unsigned kKeys = 8;
TDestructor gDestructors[kKeys];
DWORD gSlots[kKeys];
long gKeysUsed = 0;

template <unsigned N>
void WINAPI CallDestructor(void* value)
{
    if (value && gDestructors[N]) gDestructors[N](value);
}

template <unsigned... N>
constexpr PFLS_CALLBACK_FUNCTION Callback(unsigned index, std::integer_sequence<unsigned, N...>)
{
    constexpr PFLS_CALLBACK_FUNCTION callbacks[] = {&CallDestructor<N>...};
    return callbacks[index];
}

} // namespace

extern "C" {

int THREAD_SUPPORT_NAME(pthread_mutex_init)(TMutexWord* m, const unsigned* /*attributes*/)
{
    *m = -1; // made on first use
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_mutex_destroy)(TMutexWord* m)
{
    const TMutexWord word = *m;
    if (word > 0) {
        auto* section = reinterpret_cast<CRITICAL_SECTION*>(word);
        DeleteCriticalSection(section);
        HeapFree(GetProcessHeap(), 0, section);
    }
    *m = -1;
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_mutex_lock)(TMutexWord* m)
{
    CRITICAL_SECTION* section = SectionOf(m);
    if (!section) return ENOMEM;
    EnterCriticalSection(section);
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_mutex_trylock)(TMutexWord* m)
{
    CRITICAL_SECTION* section = SectionOf(m);
    if (!section) return ENOMEM;
    return TryEnterCriticalSection(section) ? 0 : EBUSY;
}

int THREAD_SUPPORT_NAME(pthread_mutex_unlock)(TMutexWord* m)
{
    const TMutexWord word = __atomic_load_n(m, __ATOMIC_ACQUIRE);
    if (word <= 0) return EPERM; // never locked
    LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(word));
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_cond_init)(TCondWord* c, const int* /*attributes*/)
{
    InitializeConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(c));
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_cond_destroy)(TCondWord* /*c*/)
{
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_cond_wait)(TCondWord* c, TMutexWord* m)
{
    CRITICAL_SECTION* section = SectionOf(m);
    if (!section) return ENOMEM;
    return SleepConditionVariableCS(VariableOf(c), section, INFINITE) ? 0 : EINVAL;
}

int THREAD_SUPPORT_NAME(pthread_cond_signal)(TCondWord* c)
{
    WakeConditionVariable(VariableOf(c));
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_cond_broadcast)(TCondWord* c)
{
    WakeAllConditionVariable(VariableOf(c));
    return 0;
}

// 0: not run, 1: running, 2: done. A thread that comes while another runs
// the function waits for it, as POSIX asks.
int THREAD_SUPPORT_NAME(pthread_once)(TOnceWord* once, void (*function)(void))
{
    TOnceWord state = __atomic_load_n(once, __ATOMIC_ACQUIRE);
    if (state == 2) return 0;
    state = 0;
    if (__atomic_compare_exchange_n(once, &state, 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        function();
        __atomic_store_n(once, 2, __ATOMIC_RELEASE);
        return 0;
    }
    while (__atomic_load_n(once, __ATOMIC_ACQUIRE) != 2) SwitchToThread();
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_key_create)(TKeyWord* key, TDestructor destructor)
{
    const long index = __atomic_fetch_add(&gKeysUsed, 1, __ATOMIC_ACQ_REL);
    if (index >= static_cast<long>(kKeys)) return EAGAIN;
    gDestructors[index] = destructor;
    const DWORD slot =
        FlsAlloc(Callback(static_cast<unsigned>(index), std::make_integer_sequence<unsigned, kKeys>{}));
    if (slot == FLS_OUT_OF_INDEXES) return EAGAIN;
    gSlots[index] = slot;
    *key = static_cast<TKeyWord>(index);
    return 0;
}

int THREAD_SUPPORT_NAME(pthread_key_delete)(TKeyWord key)
{
    if (key >= kKeys) return EINVAL;
    gDestructors[key] = nullptr; // values left are not destroyed, as POSIX has it
    FlsFree(gSlots[key]);
    return 0;
}

void* THREAD_SUPPORT_NAME(pthread_getspecific)(TKeyWord key)
{
    return key < kKeys ? FlsGetValue(gSlots[key]) : nullptr;
}

int THREAD_SUPPORT_NAME(pthread_setspecific)(TKeyWord key, const void* value)
{
    if (key >= kKeys) return EINVAL;
    return FlsSetValue(gSlots[key], const_cast<void*>(value)) ? 0 : ENOMEM;
}

} // extern "C"
