#Veldarine Background Model v1.0
#
#Order = 0
#Organism = unknown
#Sequences = /tmp/veldarine-fuzz-nGwMFx/in.fa
#Path = 
#

#snf
0.5	0.25	0.25	0	

#oligo frequency
0.375
0.25
0.25
0.125

#transition matrix
0.3	0.25	0.25	0.2	
0.3	0.25	0.25	0.2	
0.3	0.25	0.25	0.2	
0.3	0.25	0.25	0.2	

