#Veldarine Background Model v1.0
#
#Order = 1
#Organism = unknown
#Sequences = /tmp/veldarine-fuzz-nGwMFx/in.fa
#Path = 
#

#snf
0.333333	0.333333	0.333333	0	

#oligo frequency
0.28
0.28
0.28
0.16

#transition matrix
0.238806	0.283582	0.238806	0.238806	
0.238806	0.238806	0.283582	0.238806	
0.25	0.25	0.25	0.25	
0.25	0.25	0.25	0.25	

