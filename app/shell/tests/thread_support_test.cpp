// The program's thread support, built here under names of its own: mutexes
// from each kind of initial value, one-time initialisation, condition
// variables, and thread-specific values with their destructors, on threads
// started with CreateThread.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

extern "C" {
// With C linkage the linker compares names only, so these parameter types have to be kept equal by
// hand to the definitions in thread_support_win.cpp.
int own_pthread_mutex_init(intptr_t* m, const unsigned* attributes);
int own_pthread_mutex_destroy(intptr_t* m);
int own_pthread_mutex_lock(intptr_t* m);
int own_pthread_mutex_trylock(intptr_t* m);
int own_pthread_mutex_unlock(intptr_t* m);
int own_pthread_cond_wait(intptr_t* c, intptr_t* m);
int own_pthread_cond_signal(intptr_t* c);
int own_pthread_cond_broadcast(intptr_t* c);
int own_pthread_once(long* once, void (*function)(void));
int own_pthread_key_create(unsigned* key, void (*destructor)(void*));
int own_pthread_key_delete(unsigned key);
void* own_pthread_getspecific(unsigned key);
int own_pthread_setspecific(unsigned key, const void* value);
}

namespace {

// Runs body(i) on n threads of their own that start together; returns when
// all have ended.
struct TStart {
    const std::function<void(int)>* Body;
    int Index;
    HANDLE Go;
};

DWORD WINAPI RunStart(void* p)
{
    auto* s = static_cast<TStart*>(p);
    // Held here until all threads have been created, so that the bodies overlap instead of running
    // one after the other.
    WaitForSingleObject(s->Go, INFINITE);
    (*s->Body)(s->Index);
    return 0;
}

void OnThreads(int n, const std::function<void(int)>& body)
{
    // Manual reset: a single SetEvent releases all the threads, including one that reaches its
    // wait only afterwards.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Sized before the loop because each thread is given a pointer to its element; growing the
    // vector later could move the elements.
    std::vector<TStart> starts(n);
    std::vector<HANDLE> threads;
    for (int i = 0; i < n; ++i) {
        starts[i] = {&body, i, go};
        threads.push_back(CreateThread(nullptr, 0, RunStart, &starts[i], 0, nullptr));
        ASSERT_NE(threads.back(), nullptr);
    }
    SetEvent(go);
    ASSERT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, 60000),
              WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);
    CloseHandle(go);
}

TEST(ThreadSupport, MutexesOfEachInitialiserExcludeTheOtherThreads)
{
    // The static initialisers of a plain, an error-checking and a recursive
    // mutex, and one made by init.
    intptr_t words[4] = {-1, -2, -3, 0};
    ASSERT_EQ(own_pthread_mutex_init(&words[3], nullptr), 0);
    // The first locks also exercise the replacement of a negative word by a critical section,
    // which four threads may attempt at once.
    for (intptr_t& word : words) {
        // Not atomic, so that a lock that failed to exclude could lose increments and leave less
        // than 4 * 20000 = 80000.
        long long counter = 0;
        OnThreads(4, [&](int) {
            for (int k = 0; k < 20000; ++k) {
                EXPECT_EQ(own_pthread_mutex_lock(&word), 0);
                counter = counter + 1;
                EXPECT_EQ(own_pthread_mutex_unlock(&word), 0);
            }
        });
        EXPECT_EQ(counter, 4 * 20000);
        ASSERT_EQ(own_pthread_mutex_lock(&word), 0);
        int busy = 0;
        // Tried from another thread, since a critical section is recursive and would let its owner
        // in again.
        OnThreads(1, [&](int) { busy = own_pthread_mutex_trylock(&word); });
        EXPECT_EQ(busy, EBUSY);
        EXPECT_EQ(own_pthread_mutex_unlock(&word), 0);
        EXPECT_EQ(own_pthread_mutex_trylock(&word), 0);
        EXPECT_EQ(own_pthread_mutex_unlock(&word), 0);
        EXPECT_EQ(own_pthread_mutex_destroy(&word), 0);
    }
    intptr_t unused = -1;
    // The word is still -1, so unlock finds no section to leave, and destroy none to free.
    EXPECT_EQ(own_pthread_mutex_unlock(&unused), EPERM);
    EXPECT_EQ(own_pthread_mutex_destroy(&unused), 0);
}

TEST(ThreadSupport, ABroadcastWakesEveryWaiterAndASignalOne)
{
    intptr_t mutex = -1, cond = -1; // statically initialised
    // All three are guarded by mutex. Stage 0 holds every waiter, stage 1 lets one through (woken
    // goes from 0 to 1, which holds the rest), and stage 2 lets the other three go.
    int stage = 0, woken = 0, waiting = 0;
    OnThreads(5, [&](int i) {
        if (i == 0) {
            // The waker: once all four wait, one signal, then a broadcast.
            own_pthread_mutex_lock(&mutex);
            // A waiter counts itself and then gives up the mutex only inside the wait, so seeing 4
            // under the mutex means that all four are waiting and the signal can't come too early.
            while (waiting < 4) {
                own_pthread_mutex_unlock(&mutex);
                Sleep(1);
                own_pthread_mutex_lock(&mutex);
            }
            stage = 1;
            own_pthread_cond_signal(&cond);
            own_pthread_mutex_unlock(&mutex);
            Sleep(50);
            own_pthread_mutex_lock(&mutex);
            EXPECT_EQ(woken, 1);
            stage = 2;
            own_pthread_cond_broadcast(&cond);
            own_pthread_mutex_unlock(&mutex);
            return;
        }
        own_pthread_mutex_lock(&mutex);
        ++waiting;
        while (stage == 0 || (stage == 1 && woken == 1)) EXPECT_EQ(own_pthread_cond_wait(&cond, &mutex), 0);
        ++woken;
        own_pthread_mutex_unlock(&mutex);
    });
    EXPECT_EQ(woken, 4);
    own_pthread_mutex_destroy(&mutex);
}

std::atomic<int> gOnceRuns{0};
std::atomic<bool> gOnceDone{false};

void OnceFunction()
{
    ++gOnceRuns;
    Sleep(30); // the other threads arrive meanwhile and wait
    // Set last, so that a caller let through during the sleep would still see false and be counted
    // in returnedEarly.
    gOnceDone = true;
}

TEST(ThreadSupport, OnceRunsTheFunctionOnceAndNoThreadReturnsBeforeItEnds)
{
    static long once = 0;
    std::atomic<int> returnedEarly{0};
    OnThreads(6, [&](int) {
        EXPECT_EQ(own_pthread_once(&once, OnceFunction), 0);
        if (!gOnceDone) ++returnedEarly;
    });
    EXPECT_EQ(own_pthread_once(&once, OnceFunction), 0);
    EXPECT_EQ(gOnceRuns.load(), 1);
    EXPECT_EQ(returnedEarly.load(), 0);
}

std::atomic<int> gDestroyed{0};
std::atomic<intptr_t> gDestroyedSum{0};

// The value is a small number carried in the pointer and is never dereferenced; the sum shows
// which values arrived, not just how many.
void CountDestruction(void* value)
{
    ++gDestroyed;
    gDestroyedSum += reinterpret_cast<intptr_t>(value);
}

std::atomic<int> gOtherDestroyed{0};

void CountOtherDestruction(void*)
{
    ++gOtherDestroyed;
}

TEST(ThreadSupport, AThreadsValueIsItsOwnAndItsKeysDestructorRunsWhenTheThreadEnds)
{
    unsigned key = 0, other = 0;
    ASSERT_EQ(own_pthread_key_create(&key, CountDestruction), 0);
    ASSERT_EQ(own_pthread_key_create(&other, CountOtherDestruction), 0);
    EXPECT_NE(key, other);
    std::atomic<int> own{0};
    OnThreads(4, [&](int i) {
        EXPECT_EQ(own_pthread_getspecific(key), nullptr);
        // i + 1 keeps thread 0 from storing null, for which no destructor is called.
        EXPECT_EQ(own_pthread_setspecific(key, reinterpret_cast<void*>(intptr_t{i + 1})), 0);
        // Gives the other threads time to store theirs before this one reads back, so that a
        // shared slot would show.
        Sleep(10);
        if (own_pthread_getspecific(key) == reinterpret_cast<void*>(intptr_t{i + 1})) ++own;
    });
    // A thread that set no value has no destructor call; one that set the
    // other key's has that key's.
    OnThreads(1, [&](int) { own_pthread_setspecific(other, &own); });
    EXPECT_EQ(own.load(), 4);
    // Checked before the keys are deleted, so that these calls come from ending threads alone:
    // values 1 to 4, sum 10.
    EXPECT_EQ(gDestroyed.load(), 4);
    EXPECT_EQ(gDestroyedSum.load(), 1 + 2 + 3 + 4);
    EXPECT_EQ(gOtherDestroyed.load(), 1);
    EXPECT_EQ(own_pthread_key_delete(key), 0);
    EXPECT_EQ(own_pthread_key_delete(other), 0);
    // Past the eight key slots, so it is refused before the slot table is read.
    EXPECT_EQ(own_pthread_setspecific(1000, nullptr), EINVAL);
    EXPECT_EQ(own_pthread_getspecific(1000), nullptr);
}

} // namespace
